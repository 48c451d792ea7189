/*
 * Text helpers shared by the readers, writers and tables. Lines split into blank-separated fields,
 * and a field that starts with a double quote runs to the next quote. UpperStr capitalises ASCII
 * and some two-byte UTF-8 letters so keywords compare without case. Number text is read strictly,
 * and every malformed text throws ECannotConvert. Numbers are written in general, engineering or
 * fixed form with decimal rounding. ShownText and MarkupEscape escape names for a terminal or for
 * markup.
 */
#include "model/str_util.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <system_error>

#include "model/utf8.h"

namespace model {

ECannotConvert::ECannotConvert(std::string_view text)
    : std::runtime_error("Cannot convert \"" + std::string(text) + "\"") {}

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Maps small letters of Latin-1, Latin Extended-A, Greek and Cyrillic to capitals and leaves every
// other code point as it is. Example: 0xE9 gives 0xC9, 0x101 gives 0x100, and 0xFF, whose capital
// lies outside Latin-1, gives 0x178.
char32_t UpperCodePoint(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c < 0xE0) return c;
  if (c <= 0xFE) return c == 0xF7 ? c : c - 32;  // Latin-1 letters, not the division sign
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {  // Latin Extended-A: pairs, the odd ones small
    bool oddSmall = (c < 0x138) || (c >= 0x14A && c < 0x178);
    if (oddSmall) return (c & 1) ? c - 1 : c;
    // In these two runs the even code point is the small one: 0x13A gives 0x139, and 0x17A gives
    // 0x179.
    if (c >= 0x139 && c <= 0x148) return (c & 1) ? c : c - 1;
    if (c >= 0x179 && c <= 0x17E) return (c & 1) ? c : c - 1;
    return c;
  }
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;  // Greek
  if (c == 0x3C2) return 0x3A3;
  if (c >= 0x430 && c <= 0x44F) return c - 32;  // Cyrillic
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  return c;
}

}  // namespace

std::string UpperStr(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    auto b = static_cast<unsigned char>(text[pos]);
    if (b < 0x80) {
      out += (b >= 'a' && b <= 'z') ? static_cast<char>(b - 32) : static_cast<char>(b);
      ++pos;
      continue;
    }
    char32_t cp;
    size_t len;
    if (!utf8::DecodeAt(text, pos, cp, len)) {
      // A malformed byte is copied alone and the position moves on by one, so decoding resumes at
      // the next byte.
      out += text[pos];  // keep malformed bytes as they are
      ++pos;
      continue;
    }
    utf8::Append(out, UpperCodePoint(cp));
    pos += len;
  }
  return out;
}

// Fields count from 1; asking past the last field, or for n below 1, gives empty text. Example: in
// METAL "Gold foil" 0.5, field 2 is Gold foil, returned with its quotes when keepQuotes is set.
std::string GetField(int n, std::string_view text, bool keepQuotes) {
  if (text.empty() || n < 1) return {};
  size_t pos = 0;
  int counter = 0;
  std::string_view field;
  bool quoted = false;
  while (pos < text.size() && counter != n) {
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    if (pos >= text.size()) break;
    ++counter;
    quoted = text[pos] == '"';
    if (quoted) ++pos;
    size_t start = pos;
    // A quoted field ends at the next quote or, with no closing quote, at the end of the text; a
    // quote inside an unquoted field is part of that field.
    if (quoted) {
      while (pos < text.size() && text[pos] != '"') ++pos;
    } else {
      while (pos < text.size() && !IsBlank(text[pos])) ++pos;
    }
    if (counter == n) field = text.substr(start, pos - start);
    if (quoted && pos < text.size()) ++pos;  // closing quote
  }
  if (counter != n) return {};
  // An empty quoted field comes back empty even with keepQuotes, so it reads the same as a missing
  // one.
  if (keepQuotes && quoted && !field.empty()) {
    std::string withQuotes;
    withQuotes.reserve(field.size() + 2);
    withQuotes.append(1, '"').append(field).append(1, '"');
    return withQuotes;
  }
  return std::string(field);
}

// Splits with the same rules as GetField; each field views into text, which must outlive the list.
void SplitFields(std::string_view text, std::vector<LineField>& fields) {
  fields.clear();
  size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    if (pos >= text.size()) break;
    const bool quoted = text[pos] == '"';
    if (quoted) ++pos;
    const size_t start = pos;
    if (quoted) {
      while (pos < text.size() && text[pos] != '"') ++pos;
    } else {
      while (pos < text.size() && !IsBlank(text[pos])) ++pos;
    }
    fields.push_back({text.substr(start, pos - start), quoted});
    if (quoted && pos < text.size()) ++pos;  // closing quote
  }
}

std::string SpacesToUnderscores(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == ' ') c = '_';
  }
  return out;
}

// Empty text reads as 0, and "INF" in any case reads as kInfiniteSigma. Only leading spaces are
// skipped; anything after the number, a trailing blank included, throws ECannotConvert.
double StrToFloatInf(std::string_view text) {
  if (text.empty()) return 0.0;
  if (UpperStr(text) == "INF") return kInfiniteSigma;
  size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  const size_t numberStart = pos;
  size_t intDigits = 0, fracDigits = 0, leadingZeros = 0;
  bool seenNonZero = false;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    if (text[pos] != '0') seenNonZero = true;
    if (seenNonZero) ++intDigits;
    ++pos;
  }
  // At least one digit is needed on either side of the point: ".5" and "5." are accepted, while
  // "." and "+" are not.
  bool anyDigit = pos > numberStart;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      if (text[pos] != '0') seenNonZero = true;
      if (!seenNonZero) ++leadingZeros;
      ++fracDigits;
      ++pos;
    }
    anyDigit = anyDigit || fracDigits > 0;
  }
  if (!anyDigit) throw ECannotConvert(text);
  long exponent = 0;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    bool expNegative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
      expNegative = text[pos] == '-';
      ++pos;
    }
    size_t expStart = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      // Capping the accumulated exponent keeps the long from overflowing on a very long exponent;
      // the cap already lies far past the range of a double.
      if (exponent < 100000) exponent = exponent * 10 + (text[pos] - '0');
      ++pos;
    }
    if (pos == expStart) throw ECannotConvert(text);
    if (expNegative) exponent = -exponent;
  }
  if (pos != text.size()) throw ECannotConvert(text);

  // from_chars takes neither a leading "+" nor blanks; the grammar is already checked.
  std::string_view number = text.substr(numberStart);
  double value = 0.0;
  auto result = std::from_chars(number.data(), number.data() + number.size(), value,
                                std::chars_format::general);
  // Out of range: all-zero digits give 0; otherwise the decimal exponent of the leading digit
  // decides. Example: "1e400" has magnitude 400 and throws, while "0.001e-400" has 2 leading
  // zeros, magnitude -403, and reads as 0.
  if (result.ec == std::errc::result_out_of_range) {
    if (!seenNonZero) {
      value = 0.0;
    } else {
      // Decimal exponent of the leading digit decides between underflow and overflow.
      long magnitude = intDigits > 0 ? static_cast<long>(intDigits) - 1 + exponent
                                     : exponent - static_cast<long>(leadingZeros) - 1;
      if (magnitude > 0) throw ECannotConvert(text);
      value = 0.0;
    }
  } else if (result.ec != std::errc() || result.ptr != number.data() + number.size()) {
    throw ECannotConvert(text);
  }
  return negative ? -value : value;
}

// Empty text reads as 0. A sign may come before a hexadecimal prefix of $, x, X or 0x. Only digits
// of the base may follow, and a text that ends after its sign or prefix throws.
int StrToIntChecked(std::string_view text) {
  if (text.empty()) return 0;
  size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  int base = 10;
  if (pos < text.size() && (text[pos] == '$' || text[pos] == 'x' || text[pos] == 'X')) {
    base = 16;
    ++pos;
  } else if (pos + 1 < text.size() && text[pos] == '0' &&
             (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
    base = 16;
    pos += 2;
  }
  if (pos >= text.size()) throw ECannotConvert(text);
  uint64_t value = 0;
  for (; pos < text.size(); ++pos) {
    char c = text[pos];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) throw ECannotConvert(text);
    value = value * base + digit;
    // Checking after each digit keeps value within 32 bits, so the uint64_t cannot overflow.
    if (value > 0xFFFFFFFFull) throw ECannotConvert(text);
  }
  if (base == 16) {
    // A hexadecimal text is a 32-bit pattern, so $FFFFFFFF is -1.
    auto pattern = static_cast<uint32_t>(value);
    int32_t signedValue = static_cast<int32_t>(pattern);
    if (negative) {
      // Examples: $FFFFFFFF gives -1, -$1 gives -1, and -$80000000 throws because its negation
      // does not fit.
      if (signedValue == std::numeric_limits<int32_t>::min()) throw ECannotConvert(text);
      return -signedValue;
    }
    return signedValue;
  }
  // Decimal range: -2147483648 is accepted, and 2147483648 throws.
  const uint64_t limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
  if (value > limit) throw ECannotConvert(text);
  return negative ? static_cast<int>(-static_cast<int64_t>(value)) : static_cast<int>(value);
}

// Writes 15 significant digits with trailing zeros dropped: plain form for decimal exponents -4 to
// 14, otherwise mantissa, E and signed exponent. Examples: 0.1 gives "0.1", 123.45 gives "123.45",
// 1e15 gives "1E15", and 1.5e-5 gives "1.5E-5".
std::string FloatToGeneral(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0.0) return "0";
  // Scientific form with 15 significant digits gives the rounded digits and the exponent.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
  std::string_view sci(buf, res.ptr - buf);
  bool negative = sci.front() == '-';
  if (negative) sci.remove_prefix(1);
  size_t ePos = sci.find('e');
  std::string digits;
  digits += sci[0];
  digits += sci.substr(2, ePos - 2);
  int exponent = 0;
  // from_chars takes no leading plus, so a "+" in the exponent is skipped.
  std::from_chars(sci.data() + ePos + 1 + (sci[ePos + 1] == '+' ? 1 : 0), sci.data() + sci.size(),
                  exponent);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out = negative ? "-" : "";
  if (exponent >= -4 && exponent < 15) {
    if (exponent < 0) {
      out += "0.";
      // Exponent -3 puts two zeros between the point and the digits, as in 0.00123.
      out.append(static_cast<size_t>(-exponent - 1), '0');
      out += digits;
    } else {
      size_t intLen = static_cast<size_t>(exponent) + 1;
      if (digits.size() <= intLen) {
        out += digits;
        out.append(intLen - digits.size(), '0');
      } else {
        out += digits.substr(0, intLen);
        out += '.';
        out += digits.substr(intLen);
      }
    }
  } else {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'E';
    out += std::to_string(exponent);
  }
  return out;
}

namespace {

// Characters that break or reorder a line on a terminal or in a message box: C1 controls, the
// line and paragraph separators, and the marks, embeddings, overrides and isolates of
// bidirectional text.
bool IsHiddenFormatting(char32_t cp) {
  return (cp >= 0x80 && cp <= 0x9F) || cp == 0x061C || cp == 0x200E || cp == 0x200F ||
         (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

}  // namespace

std::string ShownText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  char buf[12];
  for (size_t pos = 0; pos < text.size();) {
    const auto b = static_cast<unsigned char>(text[pos]);
    if (b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);
      ++pos;
      continue;
    }
    if (b < 0x80) {
      ++pos;
      if (b == '\n') {
        out += "\\n";
      } else if (b == '\r') {
        out += "\\r";
      } else if (b == '\t') {
        out += "\\t";
      } else {
        std::snprintf(buf, sizeof buf, "\\x%02X", b);
        out += buf;
      }
      continue;
    }
    char32_t cp;
    size_t len;
    if (!utf8::DecodeAt(text, pos, cp, len)) {
      for (size_t i = 0; i < len; ++i) {
        std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(text[pos + i]));
        out += buf;
      }
    } else if (IsHiddenFormatting(cp)) {
      std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(cp));
      out += buf;
    } else {
      out.append(text.substr(pos, len));
    }
    pos += len;
  }
  return out;
}

std::string QuotedText(std::string_view text) {
  return "\"" + ShownText(text) + "\"";
}

// Works byte by byte, so an already escaped "&amp;" becomes "&amp;amp;"; single quotes pass
// unchanged.
std::string MarkupEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string HexColorText(int r, int g, int b) {
  char text[8];
  // Each channel is masked to its low 8 bits, so 256 writes as 00; the text is six lowercase hex
  // digits.
  std::snprintf(text, sizeof text, "%02x%02x%02x", r & 0xFF, g & 0xFF, b & 0xFF);
  return text;
}

// Sigmas that reach the INF limit are written as INF, which StrToFloatInf reads back as
// kInfiniteSigma.
std::string SigmaToText(double sigma) {
  return ReachesInfLimit(sigma) ? "INF" : FloatToGeneral(sigma);
}

namespace {

// Fixed-point text with exactly `digits` decimals after rounding to 8 significant digits.
// Both roundings work on decimal digits: rounding the binary value again would turn the
// 8-digit 11.787500 into 11.787, since 11.7875 has no exact binary form.
std::string FormatFixed(double m, int digits) {
  if (std::isnan(m)) return "NAN";
  if (std::isinf(m)) return m < 0 ? "-INF" : "INF";
  if (digits < 0) digits = 0;
  if (digits > 30) digits = 30;
  if (m == 0.0) return digits == 0 ? "0" : "0." + std::string(static_cast<size_t>(digits), '0');
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, m, std::chars_format::scientific, 7);
  std::string_view sci(buf, r.ptr - buf);
  const bool negative = sci.front() == '-';
  if (negative) sci.remove_prefix(1);
  const size_t ePos = sci.find('e');
  int exponent = 0;
  std::from_chars(sci.data() + ePos + 1 + (sci[ePos + 1] == '+' ? 1 : 0), sci.data() + sci.size(),
                  exponent);
  // The eight digits d0.d1...d7 as a digit string with the point after `intLen` digits.
  std::string digitText;
  digitText += sci[0];
  digitText += sci.substr(2, ePos - 2);
  int intLen = exponent + 1;
  // A value below 1 gets leading zeros so that the point falls after one digit. Example:
  // 0.0123456789 with 3 decimals has exponent -2 and digits 0012345679; it keeps 0012 and shows
  // 0.012.
  if (intLen < 1) {
    digitText.insert(0, static_cast<size_t>(1 - intLen), '0');
    intLen = 1;
  }
  const size_t keep = static_cast<size_t>(intLen + digits);
  if (digitText.size() < keep) digitText.append(keep - digitText.size(), '0');
  // Round half away from zero at the last kept decimal.
  const bool roundUp = digitText.size() > keep && digitText[keep] >= '5';
  digitText.resize(keep);
  if (roundUp) {
    size_t pos = keep;
    while (pos > 0 && digitText[pos - 1] == '9') digitText[--pos] = '0';
    // A carry through all nines adds a digit: 9.9996 with 3 decimals keeps 9999, rounds to 10000
    // and shows 10.000.
    if (pos == 0) {
      digitText.insert(0, 1, '1');
      ++intLen;
    } else {
      ++digitText[pos - 1];
    }
  }
  std::string out = digitText.substr(0, static_cast<size_t>(intLen));
  if (digits > 0) out += '.' + digitText.substr(static_cast<size_t>(intLen));
  // No "-0.00": a value that rounds to zero shows without a sign.
  if (negative && out.find_first_not_of("0.") != std::string::npos) out.insert(0, 1, '-');
  return out;
}

}  // namespace

// Scales by 1000 until the mantissa lies between 1 and 1000 and shows it with an SI prefix from M
// to f; values of magnitude up to 1e-30, zero among them, are not scaled. Example: 0.0012 with 1
// decimal gives "1.2 m"; 1000 is not above 1000, so it stays "1000.0 ".
std::string FloatToEng(double value, int digits, bool exponentForm) {
  int e = 0;
  double m = value;
  // Infinities and NaN are shown unscaled; scaling them would never end.
  if (std::isfinite(value) && std::fabs(value) > 1e-30) {
    while (std::fabs(m) < 1) {
      m *= 1000;
      e -= 3;
    }
    while (std::fabs(m) > 1000) {
      m /= 1000;
      e += 3;
    }
    // Exponent form reduces the mantissa to one integer digit, which gives exponents that are not
    // multiples of 3, such as 5.8E7.
    if (exponentForm && std::fabs(m) >= 10) {
      m /= 10;
      e += 1;
    }
  }
  const char* prefix = nullptr;
  switch (e) {
    case 6:
      prefix = "M";
      break;
    case 3:
      prefix = "k";
      break;
    case 0:
      prefix = "";
      break;
    case -3:
      prefix = "m";
      break;
    case -6:
      prefix = "u";
      break;
    case -9:
      prefix = "n";
      break;
    case -12:
      prefix = "p";
      break;
    case -15:
      prefix = "f";
      break;
    default:
      break;
  }
  std::string mantissa = FormatFixed(m, digits);
  // An exponent without a prefix, such as 9 or -18, is written as mantissa, E and exponent.
  if (prefix == nullptr || exponentForm) return mantissa + "E" + std::to_string(e);
  return mantissa + " " + prefix;
}

std::string FloatToFixed(double value, int digits) {
  return FormatFixed(value, digits);
}

}  // namespace model
