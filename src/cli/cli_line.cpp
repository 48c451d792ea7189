/*
 * Turns the options of the line command into a calculation request and its printed result.
 * LineUsageProblem checks option combinations without a stack-up and returns a message instead of
 * throwing. RunLine then parses the frequencies again and builds a LineRequest. It either
 * synthesizes a width for --target or calculates the line at the given width, optionally writes a
 * Touchstone file, and prints CSV, JSON or text. ParseFrequencies and ReadNumber serve both steps,
 * so a frequency text accepted by the check is read the same way when run.
 */
#include "cli/cli_line.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <system_error>

#include "lines/line_calculator.h"
#include "lines/line_report.h"
#include "lines/touchstone.h"
#include "model/text_file.h"

namespace cli {

namespace {

// "none", "TOP", "GND" or a level number; whether that level exists is the stack-up's matter.
bool LooksLikeLevel(const std::string& text) {
  // An empty text stands for the default reference, so it passes.
  if (text.empty()) return true;
  const std::string upper = model::UpperStr(text);
  if (upper == "NONE" || upper == "TOP" || upper == "GND") return true;
  // Only decimal digits count as a level number, so "-1" and "1.5" fail here; a number beyond the
  // stack-up's levels passes and is left to ParseReference.
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

lines::Reference Reference(const model::Tstak& stak, const std::string& text) {
  if (text.empty()) return lines::Reference::Default();
  // NONE in any letter case is passed on as lowercase "none"; any other text keeps its case.
  return lines::ParseReference(stak, model::UpperStr(text) == "NONE" ? "none" : text);
}

// A number of the --freq text: all of it, finite.
double FrequencyValue(const std::string& text) {
  double value = 0;
  // ReadNumber takes the whole text or fails, so "1e9Hz" is refused; inf and nan, which from_chars
  // can read, are refused by the finiteness test.
  if (!ReadNumber(text, value) || !std::isfinite(value)) {
    throw std::invalid_argument("--freq: \"" + text + "\" is no frequency in Hz");
  }
  return value;
}

// Beyond this many points a sweep is a typing error rather than a wish.
constexpr long kMaxPoints = 100000;

}  // namespace

bool ReadNumber(std::string_view text, double& value) {
  // strtod's leading white space and plus sign; from_chars takes neither.
  size_t start = text.find_first_not_of(" \t\n\v\f\r");
  // Empty or all-blank text is no number.
  if (start == std::string_view::npos) return false;
  // A plus is dropped only when a character other than a minus follows, so "+-5" stays unreadable
  // instead of becoming -5.
  if (text[start] == '+' && start + 1 < text.size() && text[start + 1] != '-') ++start;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data() + start, end, value);
  // Trailing white space is not skipped: "5 " fails because the parse must end at the text's end.
  return ec == std::errc() && ptr == end;
}

std::vector<double> ParseFrequencies(const std::string& text, const std::string& sweep) {
  // No --freq gives an empty list, which means no loss calculation to both the usage check and
  // RunLine.
  if (text.empty()) return {};
  std::vector<double> out;
  const size_t colon = text.find(':');
  if (colon != std::string::npos) {
    const size_t second = text.find(':', colon + 1);
    // Exactly two colons are needed: "1e9:2e9" and "1:2:3:4" are both refused.
    if (second == std::string::npos || text.find(':', second + 1) != std::string::npos) {
      throw std::invalid_argument("--freq: a sweep is START:STOP:N, not \"" + text + "\"");
    }
    const double start = FrequencyValue(text.substr(0, colon));
    const double stop = FrequencyValue(text.substr(colon + 1, second - colon - 1));
    const double count = FrequencyValue(text.substr(second + 1));
    // START must be above 0, so 0:1e9:5 is refused; STOP equal to START is allowed and repeats
    // that frequency N times.
    if (!(start > 0) || !(stop >= start)) {
      throw std::invalid_argument(
          "--freq: a sweep runs from a START above 0 Hz up to a STOP "
          "not below it, not \"" +
          text + "\"");
    }
    // N is read as a double, so "10.5" and "0" fail here while "1e5" passes as 100000.
    if (count != std::floor(count) || count < 1 || count > kMaxPoints) {
      throw std::invalid_argument("--freq: a sweep's N is a whole number from 1 to " +
                                  std::to_string(kMaxPoints) + ", not \"" +
                                  text.substr(second + 1) + "\"");
    }
    const long n = static_cast<long>(count);
    for (long i = 0; i < n; ++i) {
      // With n = 5, u runs 0, 0.25, 0.5, 0.75, 1, so a linear 1e9:2e9:5 gives 1e9, 1.25e9, 1.5e9,
      // 1.75e9, 2e9; "log" uses start*(stop/start)^u, any other sweep is linear, and one point
      // gives START.
      const double u = n == 1 ? 0 : static_cast<double>(i) / (n - 1);
      out.push_back(sweep == "log" ? start * std::pow(stop / start, u)
                                   : start + (stop - start) * u);
    }
    // Sets the last point to STOP exactly, so rounding in pow or the product cannot leave it
    // slightly off.
    if (n > 1) out.back() = stop;
    return out;
  }
  size_t from = 0;
  // An empty piece, as in "1e9,,2e9" or a trailing comma, makes FrequencyValue throw.
  while (true) {
    const size_t comma = text.find(',', from);
    out.push_back(FrequencyValue(text.substr(from, comma - from)));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  // A lone value may be 0 Hz, which the usage check treats as no loss calculation; in a list every
  // value must be above 0.
  if (out.size() == 1) {
    if (out[0] < 0) throw std::invalid_argument("--freq: a frequency is 0 Hz or above");
    return out;
  }
  for (double f : out) {
    if (!(f > 0)) {
      throw std::invalid_argument("--freq: the frequencies of a list are above 0 Hz, not " +
                                  model::FloatToGeneral(f));
    }
  }
  return out;
}

// Returns the first problem found as a message, or an empty string when the options fit together;
// a bad --freq comes back as its parse message rather than a throw.
std::string LineUsageProblem(const LineOptions& options) {
  if (!options.width && !options.target) return "line needs --width, or --target to find one";
  std::vector<double> frequencies;
  try {
    frequencies = ParseFrequencies(options.frequencies, options.sweep);
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  // A list or sweep holds only values above 0, so only a lone 0 Hz leaves losses false.
  const bool losses = !frequencies.empty() && frequencies.back() > 0;
  if (options.format == "csv" && !losses) return "--format csv needs --freq above 0 Hz";
  if (!options.touchstone.empty()) {
    if (!losses) return "--touchstone needs --freq above 0 Hz";
    if (!options.length) return "--touchstone needs --length, the line's length in mm";
    // A second trace, through --spacing or --metal2, makes a four-port file.
    const bool pair = options.spacing || !options.metal2.empty();
    const std::string ext = pair ? ".s4p" : ".s2p";
    const std::string& name = options.touchstone;
    // The last four characters are compared upper-cased, so "out.S2P" passes for a single trace; a
    // name shorter than four characters never matches.
    std::string lower = name.size() >= 4 ? model::UpperStr(name.substr(name.size() - 4)) : "";
    if (lower != model::UpperStr(ext)) {
      return "--touchstone: a " + std::string(pair ? "pair" : "single trace") +
             " is written as a " + ext + " file, not \"" + name + "\"";
    }
  } else if (options.length) {
    return "--length applies only with --touchstone";
  }
  if (options.metal2.empty() && (options.width2 || options.offset2 != 0)) {
    return "--width2 and --offset2 describe the second trace of --metal2";
  }
  if (!options.metal2.empty() && (options.spacing || options.gap || options.target)) {
    return "--metal2 takes neither --spacing, --gap nor --target";
  }
  if (options.etchFactor && options.topWidth) {
    return "give --etch-factor or --top-width, not both";
  }
  if (options.topWidth && options.target) {
    return "--target keeps the etch factor as the width changes: give --etch-factor, not "
           "--top-width";
  }
  for (const std::string* level : {&options.above, &options.below}) {
    if (!LooksLikeLevel(*level)) {
      return "\"" + *level + "\" is no level: levels are TOP, 0, 1, ..., GND or none";
    }
  }
  return {};
}

// Expects LineUsageProblem to have passed: with --touchstone it reads options.length without
// checking it.
void RunLine(const model::Tstak& stak, const LineOptions& options, std::ostream& out) {
  lines::LineRequest request;
  request.metal = options.metal;
  // Width 0 when absent, which after the usage check only happens with --target.
  request.width = options.width.value_or(0);
  request.spacing = options.spacing;
  request.gap = options.gap;
  request.above = Reference(stak, options.above);
  request.below = Reference(stak, options.below);
  const std::vector<double> frequencies = ParseFrequencies(options.frequencies, options.sweep);
  // A lone frequency sets the single frequency; the list is set only when its first value is above
  // 0, so a lone 0 Hz sets no list.
  if (frequencies.size() == 1) request.frequency = frequencies.front();
  if (!frequencies.empty() && frequencies.front() > 0) request.frequencies = frequencies;
  request.roughness = options.roughness;
  // Any roughness model other than "groiss" means Hammerstad.
  request.roughnessModel = options.roughnessModel == "groiss" ? lines::RoughnessModel::Groiss
                                                              : lines::RoughnessModel::Hammerstad;
  request.asSheet = options.asSheet;
  request.etchFactor = options.etchFactor;
  request.topWidth = options.topWidth;
  if (!options.metal2.empty()) {
    request.second =
        lines::SecondTrace{options.metal2, options.width2.value_or(request.width), options.offset2};
  }
  std::optional<lines::SynthesisNote> note;
  lines::LineResult result;
  if (options.target) {
    lines::SynthesisResult found = lines::SynthesizeWidth(stak, request, *options.target);
    // Keeps the target and the number of evaluations the search took for the report.
    note = lines::SynthesisNote{*options.target, found.evaluations};
    result = std::move(found.line);
  } else {
    result = lines::CalculateLine(stak, request);
  }
  if (!options.touchstone.empty()) {
    // Written before anything is printed; "ma" selects magnitude-angle and any other format
    // real-imaginary.
    model::WriteFileAtomically(options.touchstone,
                               lines::TouchstoneText(result, *options.length, options.reference,
                                                     options.touchstoneFormat == "ma"
                                                         ? lines::TouchstoneFormat::MagnitudeAngle
                                                         : lines::TouchstoneFormat::RealImaginary));
  }
  // CSV prints the sweep without the synthesis note; any format other than csv or json gives the
  // text report.
  if (options.format == "csv") {
    out << lines::LineSweepCsv(result);
  } else {
    out << (options.format == "json" ? lines::LineReportJson(result, note)
                                     : lines::LineReportText(result, note));
  }
}

}  // namespace cli
