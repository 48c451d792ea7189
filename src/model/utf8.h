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

// Decodes the sequence at s[pos] by RFC 3629: overlong forms, surrogates (U+D800 to U+DFFF)
// and code points above U+10FFFF are malformed, so no other spelling of a line end or a quote
// gets through. A malformed sequence gives false, and in len the bytes of its longest valid
// start (at least 1), each such run standing for one U+FFFD.
inline bool DecodeAt(std::string_view s, size_t pos, char32_t& cp, size_t& len) {
  auto b0 = static_cast<unsigned char>(s[pos]);
  len = 1;
  cp = b0;
  if (b0 < 0x80) return true;
  // C0 and C1 would only spell ASCII again; F5 to FF lead past U+10FFFF.
  int extra = b0 >= 0xF5 ? -1 : b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC2 ? 1 : -1;
  if (extra < 0) return false;
  // The second byte's range depends on the lead; the later ones are any continuation byte.
  unsigned char low = 0x80, high = 0xBF;
  if (b0 == 0xE0) low = 0xA0;   // below: overlong
  if (b0 == 0xED) high = 0x9F;  // above: surrogates
  if (b0 == 0xF0) low = 0x90;   // below: overlong
  if (b0 == 0xF4) high = 0x8F;  // above: past U+10FFFF
  char32_t value = b0 & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    if (pos + i >= s.size()) return false;
    auto b = static_cast<unsigned char>(s[pos + i]);
    if (i == 1 ? (b < low || b > high) : (b & 0xC0) != 0x80) return false;
    value = (value << 6) | (b & 0x3F);
    len = static_cast<size_t>(i) + 1;
  }
  cp = value;
  return true;
}

// Offset of the first malformed sequence at or after `from`; npos when the rest is UTF-8.
inline size_t FirstMalformed(std::string_view s, size_t from = 0) {
  for (size_t pos = from; pos < s.size();) {
    if (static_cast<unsigned char>(s[pos]) < 0x80) {
      ++pos;
      continue;
    }
    char32_t cp;
    size_t len;
    if (!DecodeAt(s, pos, cp, len)) return pos;
    pos += len;
  }
  return std::string_view::npos;
}

// Next code point; a malformed sequence gives U+FFFD and advances past it.
inline char32_t Next(std::string_view s, size_t& pos) {
  char32_t cp;
  size_t len;
  bool ok = DecodeAt(s, pos, cp, len);
  pos += len;
  return ok ? cp : kReplacement;
}

}  // namespace model::utf8
