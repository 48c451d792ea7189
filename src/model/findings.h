// What a check of a stack-up found, and what a reader skipped or defaulted while loading.
#pragma once

#include <string>
#include <vector>

namespace model {

enum class Severity { Note, Warning, Error };
const char* SeverityText(Severity severity);

// The entry a finding concerns, by its place in the model's lists.
struct EntryRef {
  enum class Kind { None, Dielectric, Metal, Via };
  Kind kind = Kind::None;
  int index = -1;
  bool operator==(const EntryRef&) const = default;
};

// Which part of an entry a finding concerns where that decides the line it came from.
enum class FindingField { Entry, GDSLayer, DXFLayer };

struct Finding {
  Severity severity = Severity::Warning;
  EntryRef entry;
  FindingField field = FindingField::Entry;
  std::string entryLabel;  // empty for a load note
  std::string message;
  int line = 0;  // 1-based line of the file, 0 when unknown
};

// Where each entry of a read stack-up came from: 1-based lines, 0 when unknown (an entry
// added later, or a reader that does not tell).
struct SourceLines {
  std::vector<int> dielectrics, metals, vias;
  std::vector<int> metalGDS, metalDXF, viaGDS, viaDXF;  // the mapping line that set it
  int LineOf(const EntryRef& entry, FindingField field) const;
};

// A reader's notes: lines skipped, values defaulted, mappings that matched nothing.
struct LoadReport {
  std::vector<Finding> notes;
  SourceLines lines;
  void Note(int line, std::string message, Severity severity = Severity::Note);
};

}  // namespace model
