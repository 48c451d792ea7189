#include "cli/cli_line.h"

#include <cctype>

#include "lines/line_calculator.h"
#include "lines/line_report.h"

namespace cli {

namespace {

// "none", "TOP", "GND" or a level number; whether that level exists is the stack-up's matter.
bool LooksLikeLevel(const std::string& text) {
  if (text.empty()) return true;
  const std::string upper = model::UpperStr(text);
  if (upper == "NONE" || upper == "TOP" || upper == "GND") return true;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

lines::Reference Reference(const model::Tstak& stak, const std::string& text) {
  if (text.empty()) return lines::Reference::Default();
  return lines::ParseReference(stak, model::UpperStr(text) == "NONE" ? "none" : text);
}

}  // namespace

std::string LineUsageProblem(const LineOptions& options) {
  if (!options.width && !options.target) return "line needs --width, or --target to find one";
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

void RunLine(const model::Tstak& stak, const LineOptions& options, std::ostream& out) {
  lines::LineRequest request;
  request.metal = options.metal;
  request.width = options.width.value_or(0);
  request.spacing = options.spacing;
  request.gap = options.gap;
  request.above = Reference(stak, options.above);
  request.below = Reference(stak, options.below);
  request.frequency = options.frequency;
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
    note = lines::SynthesisNote{*options.target, found.evaluations};
    result = std::move(found.line);
  } else {
    result = lines::CalculateLine(stak, request);
  }
  out << (options.format == "json" ? lines::LineReportJson(result, note)
                                   : lines::LineReportText(result, note));
}

}  // namespace cli
