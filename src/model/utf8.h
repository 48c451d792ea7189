// Small UTF-8 helpers for the text boundary and upper-casing.
#pragma once

#include <string>
#include <string_view>

namespace model::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

inline void Append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes the sequence at s[pos]; false (and len 1) for a malformed one.
inline bool DecodeAt(std::string_view s, size_t pos, char32_t& cp, size_t& len) {
  auto b0 = static_cast<unsigned char>(s[pos]);
  len = 1;
  cp = b0;
  if (b0 < 0x80) return true;
  int extra = b0 >= 0xF8 ? -1 : b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC2 ? 1 : -1;
  if (extra < 0 || pos + extra >= s.size()) return false;
  char32_t value = b0 & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) return false;
    value = (value << 6) | (b & 0x3F);
  }
  cp = value;
  len = static_cast<size_t>(extra) + 1;
  return true;
}

// Next code point; a malformed sequence gives U+FFFD and advances one byte.
inline char32_t Next(std::string_view s, size_t& pos) {
  char32_t cp;
  size_t len;
  bool ok = DecodeAt(s, pos, cp, len);
  pos += len;
  return ok ? cp : kReplacement;
}

}  // namespace model::utf8
