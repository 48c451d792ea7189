// Code pages: the byte-order marks, UTF-16 and Windows-1252 against the UTF-8 used inside.
#include "model/text_file.h"
#include "model/text_shared.h"
#include "model/utf8.h"

namespace model {

// The name used in messages; Utf8Bom is reported simply as "UTF-8".
std::string_view EncodingName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Windows1252:
      return "Windows-1252";
    case TextEncoding::Utf8Bom:
      return "UTF-8";
    case TextEncoding::Utf16LE:
      return "UTF-16 LE";
    case TextEncoding::Utf16BE:
      return "UTF-16 BE";
  }
  // Reached only for a value outside the enumerators.
  return "";
}

namespace {

// Code points of bytes 0x80 to 0x9F; the five bytes Windows leaves undefined map to U+0081 etc.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Reads two bytes per unit. A high surrogate followed by a low surrogate forms one code point; a
// lone surrogate, or an odd byte at the end, becomes the replacement character. The replacement's
// offset in `out` is recorded.
std::string DecodeUtf16(std::string_view bytes, bool bigEndian, std::vector<size_t>& replaced) {
  std::string out;
  out.reserve(bytes.size());
  auto unit = [&](size_t i) -> char16_t {
    auto a = static_cast<unsigned char>(bytes[i]);
    auto b = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? static_cast<char16_t>((a << 8) | b) : static_cast<char16_t>((b << 8) | a);
  };
  size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    char16_t u = unit(i);
    // i + 3 < size ensures both bytes of the next unit exist before it is read.
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
      char16_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Example: D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        utf8::Append(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    if (u >= 0xD800 && u <= 0xDFFF) {
      // The offset is taken before appending, so it points at the start of the replacement.
      replaced.push_back(out.size());
      u = utf8::kReplacement;
    }
    utf8::Append(out, u);
  }
  if (i < bytes.size()) {  // odd trailing byte
    replaced.push_back(out.size());
    utf8::Append(out, utf8::kReplacement);
  }
  return out;
}

// Code points from U+10000 up become a surrogate pair, smaller ones a single unit; the bytes of
// each unit are written in the requested order.
void AppendUtf16(std::string& out, char32_t cp, bool bigEndian) {
  auto put = [&](char16_t u) {
    char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    if (bigEndian) {
      out += hi;
      out += lo;
    } else {
      out += lo;
      out += hi;
    }
  };
  if (cp >= 0x10000) {
    cp -= 0x10000;
    // Example: 0x1F600 − 0x10000 = 0xF600, so the high unit is 0xD800 + 0x3D = 0xD83D and the low
    // unit is 0xDC00 + 0x200 = 0xDE00.
    put(static_cast<char16_t>(0xD800 + (cp >> 10)));
    put(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    put(static_cast<char16_t>(cp));
  }
}

// Byte of Windows-1252 for a code point, or -1 when the code page has none.
int Cp1252Byte(char32_t cp) {
  // ASCII and 0xA0–0xFF map to the byte of the same value; only 0x80–0x9F need the table search.
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int i = 0; i < 32; ++i) {
    if (kCp1252High[i] == cp) return 0x80 + i;
  }
  return -1;
}

}  // namespace

// Length of the leading run of ASCII bytes; blocks of 64 are ORed together, which compilers
// turn into vector instructions.
size_t AsciiPrefix(std::string_view bytes) {
  constexpr size_t kBlock = 64;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t i = 0;
#if defined(STAKWISE_SSE2)
  // Spelled out, as a build without vectorising optimisation would not find it.
  for (; i + kBlock <= bytes.size(); i += kBlock) {
    const auto* p = reinterpret_cast<const __m128i*>(data + i);
    const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(p), _mm_loadu_si128(p + 1)),
                                     _mm_or_si128(_mm_loadu_si128(p + 2), _mm_loadu_si128(p + 3)));
    // The movemask collects the top bit of every byte. A nonzero result means some byte of this
    // block is at least 0x80, so the scan stops here and the loops below locate it.
    if (_mm_movemask_epi8(any) != 0) break;
  }
#endif
  // Continues from wherever the vector loop stopped, or from 0. A byte-by-byte loop then finds the
  // exact end inside the stopping block and the short tail.
  for (; i + kBlock <= bytes.size(); i += kBlock) {
    unsigned char any = 0;
    for (size_t k = 0; k < kBlock; ++k) any |= data[i + k];
    if (any & 0x80) break;
  }
  while (i < bytes.size() && data[i] < 0x80) ++i;
  return i;
}

// Turns byte offsets into 1-based line numbers in a single forward pass, so `offsets` must be
// ascending. A break is "\n" or a lone "\r", and "\r\n" counts once. Consecutive offsets on the
// same line yield that line once.
std::vector<int> LinesOfOffsets(std::string_view text, const std::vector<size_t>& offsets) {
  std::vector<int> lines;
  int line = 1;
  size_t pos = 0;
  for (size_t offset : offsets) {
    for (; pos < offset && pos < text.size(); ++pos) {
      const char c = text[pos];
      if (c == '\n' || (c == '\r' && (pos + 1 == text.size() || text[pos + 1] != '\n'))) ++line;
    }
    if (lines.empty() || lines.back() != line) lines.push_back(line);
  }
  return lines;
}

// Replaces every malformed sequence with the replacement character. It returns false and leaves
// the text untouched when the text is already well formed. The recorded offsets refer to the new
// text.
bool RepairUtf8(std::string& text, std::vector<int>* replacedLines) {
  size_t bad = utf8::FirstMalformed(text);
  if (bad == std::string::npos) return false;
  std::string out;
  out.reserve(text.size() + 16);
  std::vector<size_t> replaced;
  size_t pos = 0;
  while (bad != std::string::npos) {
    out.append(text, pos, bad - pos);
    char32_t cp;
    size_t len;
    utf8::DecodeAt(text, bad, cp, len);
    replaced.push_back(out.size());
    utf8::Append(out, utf8::kReplacement);
    // Skips the `len` bytes that DecodeAt took as one malformed sequence, then searches on from
    // there.
    pos = bad + len;
    bad = utf8::FirstMalformed(text, pos);
  }
  out.append(text, pos);
  text = std::move(out);
  if (replacedLines) {
    for (int line : LinesOfOffsets(text, replaced)) replacedLines->push_back(line);
  }
  return true;
}

// Checks for the UTF-8 mark, then for the two UTF-16 marks; without a mark the bytes are read as
// Windows-1252. The mark itself never reaches the result.
std::string DecodeText(std::string_view bytes, TextEncoding& detected,
                       std::vector<int>* replacedLines) {
  auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
  // Remembering Utf8Bom lets EncodeText write the mark back on save.
  if (starts("\xEF\xBB\xBF")) {
    detected = TextEncoding::Utf8Bom;
    std::string out(bytes.substr(3));
    RepairUtf8(out, replacedLines);
    return out;
  }
  if (starts("\xFF\xFE") || starts("\xFE\xFF")) {
    const bool be = starts("\xFE\xFF");
    detected = be ? TextEncoding::Utf16BE : TextEncoding::Utf16LE;
    std::vector<size_t> replaced;
    std::string out = DecodeUtf16(bytes.substr(2), be, replaced);
    if (replacedLines) {
      for (int line : LinesOfOffsets(out, replaced)) replacedLines->push_back(line);
    }
    return out;
  }
  detected = TextEncoding::Windows1252;
  // Every byte has a mapping here, so no replaced lines are reported.
  return DecodeWindows1252(bytes);
}

std::string DecodeWindows1252(std::string_view bytes) {
  std::string out;
  const size_t ascii = AsciiPrefix(bytes);
  // Extra room for the non-ASCII part, whose bytes grow to two or three bytes in UTF-8.
  out.reserve(bytes.size() + (bytes.size() - ascii) / 8);
  // The ASCII prefix is copied in one piece.
  out.append(bytes.substr(0, ascii));
  for (char c : bytes.substr(ascii)) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += c;
    } else {
      // Bytes 0x80–0x9F go through the table; 0xA0–0xFF equal their code point.
      utf8::Append(out, b < 0xA0 ? kCp1252High[b - 0x80] : b);
    }
  }
  return out;
}

// `used` reports the encoding actually written. It differs from `wanted` only when Windows-1252
// cannot hold some character.
std::string EncodeText(std::string_view utf8, TextEncoding wanted, TextEncoding& used) {
  std::string out;
  out.reserve(utf8.size() + 4);
  used = wanted;
  switch (wanted) {
    case TextEncoding::Windows1252: {
      for (size_t pos = 0; pos < utf8.size();) {
        // The first character without a Windows-1252 byte drops the partial output, and the whole
        // text is encoded again as UTF-8 with the mark.
        int b = Cp1252Byte(utf8::Next(utf8, pos));
        if (b < 0) {
          // The code page cannot hold this text: keep every character instead.
          return EncodeText(utf8, TextEncoding::Utf8Bom, used);
        }
        out += static_cast<char>(b);
      }
      break;
    }
    case TextEncoding::Utf8Bom:
      // The UTF-8 bytes follow the mark unchanged.
      out = "\xEF\xBB\xBF";
      out.append(utf8);
      break;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
      bool be = wanted == TextEncoding::Utf16BE;
      out = be ? "\xFE\xFF" : "\xFF\xFE";
      for (size_t pos = 0; pos < utf8.size();) AppendUtf16(out, utf8::Next(utf8, pos), be);
      break;
    }
  }
  return out;
}

bool IsPlainAscii(std::string_view bytes) {
  // Also true for empty input.
  return AsciiPrefix(bytes) == bytes.size();
}

}  // namespace model
