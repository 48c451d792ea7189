/*
 * Turns severities into report words, finds the file line a finding about a dielectric, metal or
 * via came from, and collects a reader's load notes with their text made fit to show. For GDS and
 * DXF findings, LineOf prefers a metal's or via's layer-mapping line and otherwise falls back to
 * the entry's own line.
 */
#include "model/findings.h"

#include "model/str_util.h"

namespace model {

const char* SeverityText(Severity severity) {
  switch (severity) {
    case Severity::Error:
      return "error";
    case Severity::Warning:
      return "warning";
    case Severity::Note:
      break;
  }
  return "note";
}

int SourceLines::LineOf(const EntryRef& entry, FindingField field) const {
  // Reads one per-entry line list. An index below zero or past the list's end, such as the -1 of
  // an unset EntryRef, gives 0, the unknown line.
  auto at = [&](const std::vector<int>& lines) {
    return entry.index >= 0 && static_cast<size_t>(entry.index) < lines.size()
               ? lines[static_cast<size_t>(entry.index)]
               : 0;
  };
  switch (entry.kind) {
    case EntryRef::Kind::Dielectric:
      return at(dielectrics);
    case EntryRef::Kind::Metal:
      // A mapping line of 0 counts as unknown and falls through. For example, metalGDS[2] = 0 and
      // metals[2] = 14 give 14 for a GDS finding on metal 2.
      if (field == FindingField::GDSLayer && at(metalGDS)) return at(metalGDS);
      if (field == FindingField::DXFLayer && at(metalDXF)) return at(metalDXF);
      return at(metals);
    case EntryRef::Kind::Via:
      if (field == FindingField::GDSLayer && at(viaGDS)) return at(viaGDS);
      if (field == FindingField::DXFLayer && at(viaDXF)) return at(viaDXF);
      return at(vias);
    case EntryRef::Kind::None:
      break;
  }
  return 0;
}

void LoadReport::Note(int line, std::string message, Severity severity) {
  Finding f;
  f.severity = severity;
  f.line = line;
  // Notes show names and texts from the file: nothing in them may start a line of its own.
  f.message = ShownText(message);
  notes.push_back(std::move(f));
}

}  // namespace model
