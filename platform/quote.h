// QUOTE: outside text (a run file's line, an option's value, a link's part, a file's name) as a
// message shows it, so that a message never hands a terminal or a page raw control bytes. Bytes a
// terminal would obey or cannot show are written as escapes: \0 for NUL, \t \n \r, \" and \\, and
// \xNN for the other control bytes, DEL, the C1 controls and every byte that is not part of valid
// UTF-8. Valid UTF-8 characters are kept as they are. Shared by every program and the page.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Bytes of the text a quote shows before it is cut.
inline constexpr std::size_t kQuoteShown = 40;

// The text in double quotes, escaped. A text longer than `shown` bytes is cut on a character
// boundary at or before that many bytes and the quote is followed by "..." ("key 1 m"... ).
std::string quote(std::string_view text, std::size_t shown = kQuoteShown);
// The text escaped the same way, without quotes and never cut: a file's name before "FILE:LINE:".
std::string quote_name(std::string_view name);
