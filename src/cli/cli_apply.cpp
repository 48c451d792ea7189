#include "cli/cli_apply.h"

#include <filesystem>
#include <stdexcept>

#include "interchange/apply_kicad.h"
#include "interchange/format_registry.h"
#include "model/str_util.h"
#include "model/text_file.h"

namespace cli {

namespace {

std::filesystem::path PathOf(const std::string& path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return a == b || std::filesystem::equivalent(PathOf(a), PathOf(b), ec);
}

void PrintReport(const interchange::ApplyReport& report, const ApplyOptions& options,
                 std::ostream& out) {
  out << "Applying " << model::ShownText(options.stackup) << " to "
      << model::ShownText(options.design) << "\n";
  out << "Changes:" << (report.changes.empty() ? " none" : "") << "\n";
  for (const interchange::AppliedChange& c : report.changes) {
    out << "  " << model::ShownText(c.what) << ": " << model::ShownText(c.before) << " → "
        << model::ShownText(c.after) << "\n";
  }
  if (!report.kept.empty()) out << "Kept:\n";
  for (const std::string& line : report.kept) out << "  " << model::ShownText(line) << "\n";
  if (!report.notes.empty()) out << "Notes:\n";
  for (const std::string& line : report.notes) out << "  " << model::ShownText(line) << "\n";
}

}  // namespace

DesignKind DesignKindOf(const std::string& path) {
  if (interchange::HasExtension(path, ".kicad_pcb")) return DesignKind::KicadBoard;
  if (interchange::HasExtension(path, ".son")) return DesignKind::SonnetProject;
  return DesignKind::None;
}

interchange::ApplyOutcome ApplyToDesign(DesignKind kind, const model::Tstak& stak,
                                        const std::string& text, const std::string& path) {
  switch (kind) {
    case DesignKind::KicadBoard:
      return interchange::ApplyToKicadBoard(stak, text, path);
    case DesignKind::SonnetProject:
      throw std::runtime_error("Cannot apply the stack-up to \"" + path +
                               "\": applying to a Sonnet project is not available yet");
    case DesignKind::None:
      break;
  }
  throw std::runtime_error("Cannot apply the stack-up to \"" + path +
                           "\": it is no design a stack-up can be applied to");
}

void RunApply(const model::Tstak& stak, const ApplyOptions& options, std::ostream& out) {
  const std::string text = model::ReadFileBytes(options.design);
  const interchange::ApplyOutcome outcome =
      ApplyToDesign(DesignKindOf(options.design), stak, text, options.design);
  PrintReport(outcome.report, options, out);
  const bool inPlace = options.output.empty() || SameFile(options.output, options.design);
  const std::string target = options.output.empty() ? options.design : options.output;
  if (options.dryRun) {
    out << "Dry run: nothing written\n";
    return;
  }
  if (inPlace && outcome.text == text) {
    out << "Nothing written: " << model::ShownText(options.design)
        << " already holds this stack-up\n";
    return;
  }
  // Refused before the backup is written, so a refusal leaves no file behind.
  model::CheckWritableTarget(target);
  if (inPlace && !options.noBackup) {
    const std::string backup = options.design + ".bak";
    model::WriteFileAtomically(backup, text);
    out << "Kept the original as " << model::ShownText(backup) << "\n";
  }
  model::WriteFileAtomically(target, outcome.text);
  out << "Wrote " << model::ShownText(target) << "\n";
}

}  // namespace cli
