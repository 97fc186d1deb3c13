// QUOTE: the one escaping of outside text for messages.
#include "platform/quote.h"

#include <cstdint>

namespace {

constexpr char kHex[] = "0123456789abcdef";

void escape_byte(std::string* out, unsigned char c) {
  out->append("\\x");
  out->push_back(kHex[c >> 4]);
  out->push_back(kHex[c & 15]);
}

// Bytes of the valid UTF-8 character at text[at] (a lead byte of 0xc2 or more), 0 when the bytes
// there are no such character: overlong forms, surrogates and values past U+10FFFF are not.
std::size_t utf8_length(std::string_view text, std::size_t at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  uint32_t value = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    value = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    value = lead & 0x0f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    value = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[at + i]);
    if ((c & 0xc0) != 0x80) return 0;
    value = (value << 6) | (c & 0x3f);
  }
  const uint32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (value < smallest || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return 0;
  return length;
}

// Appends the escaped text, at most `shown` bytes of it, ending on a character boundary; true
// when some of it was left out.
bool escape(std::string* out, std::string_view text, std::size_t shown) {
  std::size_t at = 0;
  while (at < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    if (c >= 0x80) {
      const std::size_t utf8 = utf8_length(text, at);
      if (utf8 > 0) length = utf8;
    }
    if (at + length > shown) return true;
    if (length > 1) {
      // U+0080 .. U+009F are the C1 controls, which some terminals obey.
      const bool c1 = c == 0xc2 && static_cast<unsigned char>(text[at + 1]) < 0xa0;
      if (c1) {
        escape_byte(out, c);
        escape_byte(out, static_cast<unsigned char>(text[at + 1]));
      } else {
        out->append(text.substr(at, length));
      }
    } else if (c == 0) {
      out->append("\\0");
    } else if (c == '\t') {
      out->append("\\t");
    } else if (c == '\n') {
      out->append("\\n");
    } else if (c == '\r') {
      out->append("\\r");
    } else if (c == '"' || c == '\\') {
      out->push_back('\\');
      out->push_back(char(c));
    } else if (c < 0x20 || c >= 0x7f) {
      escape_byte(out, c);
    } else {
      out->push_back(char(c));
    }
    at += length;
  }
  return false;
}

}  // namespace

std::string quote(std::string_view text, std::size_t shown) {
  std::string out(1, '"');
  const bool cut = escape(&out, text, shown);
  out.push_back('"');
  if (cut) out.append("...");
  return out;
}

std::string quote_name(std::string_view name) {
  std::string out;
  escape(&out, name, name.size());
  return out;
}
