// Text fields and number conversion shared by every reader, writer and dialog.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace model {

// Failure of the number converters; the message names the offending text.
class ECannotConvert : public std::runtime_error {
 public:
  explicit ECannotConvert(std::string_view text);
};

// Upper case of a UTF-8 text (ASCII, Latin, Greek and Cyrillic letters).
std::string UpperStr(std::string_view text);

// Field n (from 1) of a line: fields are separated by runs of spaces and tabs, a field starting
// with a double quote runs to the next double quote. Empty text when there is no such field.
std::string GetField(int n, std::string_view text, bool keepQuotes);

// Every field of a line at once, cut as GetField cuts them: field n is fields[n - 1], its text
// without quotes; quoted tells whether it was written in quotes.
struct LineField {
  std::string_view text;
  bool quoted = false;
};
void SplitFields(std::string_view text, std::vector<LineField>& fields);

std::string SpacesToUnderscores(std::string_view text);

// Decimal number, or "INF" in any letter case (1e20). Empty text gives 0.
double StrToFloatInf(std::string_view text);

// 32-bit integer in decimal, or hexadecimal after "$", "x" or "0x". Empty text gives 0.
int StrToIntChecked(std::string_view text);

// The one text form of floating-point values in files and plain table cells: at most 15
// significant digits, plain decimal between 1e-4 and 1e15, else "1.5E20" / "2E-5".
std::string FloatToGeneral(double value);

// Engineering notation for display: "1.50 k", "2.2 p", or "5.8000E7" in exponent form.
std::string FloatToEng(double value, int digits, bool exponentForm);

// Fixed-point text with `digits` decimals: "0.50".
std::string FloatToFixed(double value, int digits);

// Infinite conductivity is stored as this finite value and spelled "INF".
inline constexpr double kInfiniteSigma = 1e20;
// The limit between a finite conductivity and "INF". Two rules meet exactly at it: the native
// file, the tables, the cross-section and the calculators take it as infinite (ReachesInfLimit);
// the property dialogs, the HTML summary and the Sonnet project still write it as a number
// (ExceedsInfLimit).
inline constexpr double kInfSpellingLimit = 1e19;
inline constexpr bool ReachesInfLimit(double sigma) {
  return sigma >= kInfSpellingLimit;
}
inline constexpr bool ExceedsInfLimit(double sigma) {
  return sigma > kInfSpellingLimit;
}

// A colour as six small hex digits, "rrggbb", as SVG, KLayout and the XML stack-up write it.
std::string HexColorText(int r, int g, int b);

// A text from a file (a name, a path) as messages show it: control characters as \n, \r, \t or
// \x1B, bytes that spell no character as \xNN, and the invisible characters that end a line or
// turn the direction of what follows as \u202E, so no name can forge a line of a message or
// hide part of it. Every message that shows such a text goes through this.
std::string ShownText(std::string_view text);
// ShownText in double quotes.
std::string QuotedText(std::string_view text);

// The text with &, <, > and " replaced by their entities (HTML and SVG).
std::string MarkupEscape(std::string_view text);

// A conductivity as written in files: general number text, or "INF" from 1e19 up.
std::string SigmaToText(double sigma);

}  // namespace model
