/*
 * Applies a stack-up to a design chosen by its file extension, then formats the report and writes
 * the result. ApplyToDesign uses DesignKindOf to hand the work to the KiCad or Sonnet applier. It
 * throws a FileError for an unknown extension, or for level pairs given with a board.
 * WriteAppliedDesign asks WritesOverDesign whether the target is the design itself, and only then
 * may it keep a .bak copy before the atomic write.
 */
#include "interchange/apply_design.h"

#include <charconv>
#include <filesystem>
#include <system_error>

#include "interchange/apply_kicad.h"
#include "interchange/apply_son.h"
#include "interchange/format_registry.h"
#include "model/str_util.h"
#include "model/text_file.h"
#include "model/text_shared.h"

namespace interchange {

DesignKind DesignKindOf(const std::string& path) {
  if (HasExtension(path, ".kicad_pcb")) return DesignKind::KicadBoard;
  if (HasExtension(path, ".son")) return DesignKind::SonnetProject;
  return DesignKind::None;
}

std::string ApplicableDesigns() {
  return "a KiCad board (.kicad_pcb) or a Sonnet project (.son)";
}

// Splits at the first '='. Each side must parse wholly as an int of at least 0: "2=3" gives {2,3},
// while "2=", "=3", "2=3x" and "-1=3" fail. On failure `pair` may already be partly overwritten.
bool ParseLevelPair(const std::string& text, std::pair<int, int>& pair) {
  const size_t eq = text.find('=');
  if (eq == std::string::npos) return false;
  auto whole = [](std::string_view s, int& value) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty() && value >= 0;
  };
  return whole(std::string_view(text).substr(0, eq), pair.first) &&
         whole(std::string_view(text).substr(eq + 1), pair.second);
}

ApplyOutcome ApplyToDesign(const model::Tstak& stak, const std::string& text,
                           const std::string& path, const LevelMap& levels) {
  // DesignKind::None leaves the switch and reaches the throw below it.
  switch (DesignKindOf(path)) {
    case DesignKind::KicadBoard:
      if (!levels.empty()) {
        throw model::FileError("Cannot apply the stack-up to \"" + path +
                               "\": a board's coppers are matched in order; level pairs are for "
                               "Sonnet projects");
      }
      return ApplyToKicadBoard(stak, text, path);
    case DesignKind::SonnetProject:
      return ApplyToSonProject(stak, text, path, levels);
    case DesignKind::None:
      break;
  }
  throw model::FileError("Cannot apply the stack-up to \"" + path + "\": the design must be " +
                         ApplicableDesigns());
}

std::vector<std::string> ApplyReportLines(const ApplyReport& report) {
  std::vector<std::string> lines;
  // The heading carries " none" only when the change list is empty, so an empty report still
  // prints one line.
  lines.push_back(std::string("Changes:") + (report.changes.empty() ? " none" : ""));
  for (const AppliedChange& c : report.changes) {
    lines.push_back("  " + model::ShownText(c.what) + ": " + model::ShownText(c.before) + " → " +
                    model::ShownText(c.after));
  }
  if (!report.kept.empty()) lines.push_back("Kept:");
  for (const std::string& line : report.kept) lines.push_back("  " + model::ShownText(line));
  if (!report.notes.empty()) lines.push_back("Notes:");
  for (const std::string& line : report.notes) lines.push_back("  " + model::ShownText(line));
  return lines;
}

bool WritesOverDesign(const std::string& design, const std::string& output) {
  // An empty output means writing over the design, and identical strings skip the file-system
  // check.
  if (output.empty() || output == design) return true;
  std::error_code ec;
  // The error_code overload reports a failure, such as an output that does not exist yet, by
  // returning false, so a new output file counts as separate.
  return std::filesystem::equivalent(model::PathFromUtf8(design), model::PathFromUtf8(output), ec);
}

std::string WriteAppliedDesign(const std::string& design, const std::string& originalText,
                               const std::string& appliedText, const std::string& output,
                               bool backup) {
  const bool inPlace = WritesOverDesign(design, output);
  const std::string target = output.empty() ? design : output;
  // Refused before the backup is written, so a refusal leaves no file behind.
  model::CheckWritableTarget(target);
  std::string kept;
  // The backup is written before the design is replaced, so a failing second write still leaves
  // the original in DESIGN.bak.
  if (inPlace && backup) {
    kept = design + ".bak";
    model::WriteFileAtomically(kept, originalText);
  }
  model::WriteFileAtomically(target, appliedText);
  return kept;
}

}  // namespace interchange
