// Outside text in messages: what is escaped, what is kept, and where a long quote is cut.
#include "platform/quote.h"

#include <gtest/gtest.h>

#include <string>

TEST(QuoteTest, EscapesWhatATerminalObeys) {
  const struct {
    std::string text;
    std::size_t shown;
    const char* want;
  } cases[] = {
      {"key 1 m", 40, "\"key 1 m\""},
      {"", 40, "\"\""},
      {std::string("a\0b", 3), 40, "\"a\\0b\""},
      {"\t\n\r\"\\", 40, "\"\\t\\n\\r\\\"\\\\\""},
      {"\x1b]0;x\x07\x7f", 40, "\"\\x1b]0;x\\x07\\x7f\""},
      // UTF-8 kept; C1 controls, lone, cut, overlong and surrogate forms and bytes past U+10FFFF not.
      {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5", 40, "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5\""},
      {"\xc2\x9b" "2J", 40, "\"\\xc2\\x9b2J\""},
      {"\xc3", 40, "\"\\xc3\""},
      {"\xe2\x82", 40, "\"\\xe2\\x82\""},
      {"\xc0\xaf", 40, "\"\\xc0\\xaf\""},
      {"\xed\xa0\x80", 40, "\"\\xed\\xa0\\x80\""},
      {"\xf4\x90\x80\x80", 40, "\"\\xf4\\x90\\x80\\x80\""},
      // Cut at the bound, or before the character that would cross it.
      {"abcdef", 4, "\"abcd\"..."},
      {"abcd", 4, "\"abcd\""},
      {"ab\xe2\x82\xac", 4, "\"ab\"..."},
      {"abc\xc3\xa9", 5, "\"abc\xc3\xa9\""},
  };
  for (const auto& c : cases) EXPECT_EQ(quote(c.text, c.shown), c.want) << c.want;
  EXPECT_EQ(quote_name(std::string("runs/\x1b[2J\0.txt", 14)), "runs/\\x1b[2J\\0.txt");
  EXPECT_EQ(quote_name(std::string(100, 'a')), std::string(100, 'a'));
}
