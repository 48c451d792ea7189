/*
 * Carries out the apply command. It reads the design file's bytes and has the interchange layer
 * set the stack-up into that text, then prints the report before deciding whether to write. A dry
 * run stops after the report, and writing over the design with unchanged text writes nothing.
 * Otherwise the result goes to the output, or over the design with a backup unless that is turned
 * off.
 */
#include "cli/cli_apply.h"

#include <filesystem>
#include <stdexcept>

#include "interchange/format_registry.h"
#include "model/str_util.h"
#include "model/text_file.h"

namespace cli {

namespace {

void PrintReport(const interchange::ApplyReport& report, const ApplyOptions& options,
                 std::ostream& out) {
  out << "Applying " << model::ShownText(options.stackup) << " to "
      << model::ShownText(options.design) << "\n";
  for (const std::string& line : interchange::ApplyReportLines(report)) out << line << "\n";
}

}  // namespace

void RunApply(const model::Tstak& stak, const ApplyOptions& options, std::ostream& out) {
  const std::string text = model::ReadFileBytes(options.design);
  const interchange::ApplyOutcome outcome =
      interchange::ApplyToDesign(stak, text, options.design, options.levels);
  PrintReport(outcome.report, options, out);
  // Computed ahead of the dry-run check but only used for the unchanged-text test below.
  const bool inPlace = interchange::WritesOverDesign(options.design, options.output);
  const std::string target = options.output.empty() ? options.design : options.output;
  if (options.dryRun) {
    out << "Dry run: nothing written\n";
    return;
  }
  // Only writing over the design is skipped when nothing changed; a separate output is written
  // even when its text equals the design's.
  if (inPlace && outcome.text == text) {
    out << "Nothing written: " << model::ShownText(options.design)
        << " already holds this stack-up\n";
    return;
  }
  const std::string backup = interchange::WriteAppliedDesign(options.design, text, outcome.text,
                                                             options.output, !options.noBackup);
  // An empty name means no backup was made.
  if (!backup.empty()) out << "Kept the original as " << model::ShownText(backup) << "\n";
  out << "Wrote " << model::ShownText(target) << "\n";
}

}  // namespace cli
