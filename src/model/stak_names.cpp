#include "model/stak_names.h"

#include <algorithm>

#include "model/entry_fields.h"
#include "model/utf8.h"

namespace model {

bool IsControlCharacter(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

bool HasControlCharacters(std::string_view text) {
  return std::any_of(text.begin(), text.end(), IsControlCharacter);
}

bool ReplaceControlCharacters(std::string& text) {
  bool replaced = false;
  for (char& c : text) {
    if (IsControlCharacter(c)) {
      c = kControlReplacement;
      replaced = true;
    }
  }
  return replaced;
}

std::string QuotedFieldText(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '"', kQuoteReplacement);
  return out;
}

std::string BareFieldText(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == ' ' || c == '"') c = kBareReplacement;
  }
  return out;
}

namespace {

// How a field is written in the native file, which decides what it cannot hold.
enum class Written { Quoted, Bare, Mapping };

struct Field {
  const char* what;
  std::string* text;
  Written written = Written::Quoted;
};

// Cleans one field; returns what was replaced, for the notes (nothing when it was clean).
std::vector<std::string> CleanField(const Field& field) {
  std::vector<std::string> replaced;
  std::string& text = *field.text;
  if (ReplaceControlCharacters(text)) {
    replaced.push_back(std::string("control characters in its ") + field.what + " replaced by \"" +
                       kControlReplacement + "\"");
  }
  if (RepairUtf8(text, nullptr)) {
    replaced.push_back(std::string("bytes that spell no character in its ") + field.what +
                       " replaced by U+FFFD");
  }
  if (field.written == Written::Bare) {
    if (text.find_first_of(" \"") != std::string::npos) {
      text = BareFieldText(text);
      replaced.push_back(std::string("blanks and quotes in its ") + field.what + " replaced by \"" +
                         kBareReplacement + "\"");
    }
  } else if (text.find('"') != std::string::npos) {
    text = QuotedFieldText(text);
    replaced.push_back(std::string("quotes in its ") + field.what + " replaced by \"" +
                       kQuoteReplacement + "\"");
  }
  return replaced;
}

// Whether CleanField would change the text; most names need no copy.
bool NeedsCleaning(const std::string& text, Written written) {
  if (HasControlCharacters(text) || utf8::FirstMalformed(text) != std::string::npos) return true;
  return text.find_first_of(written == Written::Bare ? " \"" : "\"") != std::string::npos;
}

}  // namespace

namespace {

Written WrittenAs(FieldKind kind) {
  if (kind == FieldKind::Bare) return Written::Bare;
  if (kind == FieldKind::Mapping) return Written::Mapping;
  return Written::Quoted;
}

// The text fields of an entry as its description lists them, with how each is written.
template <typename Entry>
std::vector<Field> TextFields(const EntryFields<Entry>& described, Entry& entry) {
  std::vector<Field> fields;
  for (const EntryField<Entry>& field : described) {
    if (const auto* member = std::get_if<std::string Entry::*>(&field.member)) {
      fields.push_back({field.name, &(entry.**member), WrittenAs(field.kind)});
    }
  }
  return fields;
}

// Calls visit(kind, name, fields, lines, index) for every entry, with its text fields and how
// each is written; lines are the entries' lines of that kind when `where` is given.
template <typename Visit>
void ForEachEntryFields(Tstak& stak, const SourceLines* where, Visit visit) {
  for (size_t i = 0; i < stak.DielectricList.size(); ++i) {
    TDielectric& d = *stak.DielectricList[i];
    visit("dielectric", &d.name, TextFields(DielectricFields(), d),
          where ? &where->dielectrics : nullptr, i);
  }
  for (size_t i = 0; i < stak.MetalList.size(); ++i) {
    TMetal& m = *stak.MetalList[i];
    visit("metal", &m.MetalName, TextFields(MetalFields(), m), where ? &where->metals : nullptr, i);
  }
  for (size_t i = 0; i < stak.ViaList.size(); ++i) {
    TVia& v = *stak.ViaList[i];
    visit("via", &v.MetalName, TextFields(ViaFields(), v), where ? &where->vias : nullptr, i);
  }
}

}  // namespace

size_t CleanEntryNames(Tstak& stak, LoadReport* report) {
  size_t changed = 0;
  auto clean = [&](const char* kind, std::string* name, const std::vector<Field>& fields,
                   const std::vector<int>* lines, size_t index) {
    bool any = false;
    for (const Field& field : fields) any = any || NeedsCleaning(*field.text, field.written);
    if (!any) return;
    // The notes name the entry as it reads after the cleaning.
    std::string label = *name;
    CleanField({"name", &label});
    for (const Field& field : fields) {
      const std::vector<std::string> replaced = CleanField(field);
      if (replaced.empty()) continue;
      ++changed;
      if (!report) continue;
      const int line = lines && index < lines->size() ? (*lines)[index] : 0;
      for (const std::string& what : replaced) {
        report->Note(line, std::string(kind) + " \"" + label + "\": " + what, Severity::Warning);
      }
    }
  };
  ForEachEntryFields(stak, report ? &report->lines : nullptr, clean);
  return changed;
}

bool HoldsUncleanNames(const Tstak& stak) {
  bool found = false;
  // The walk only looks at the fields.
  ForEachEntryFields(const_cast<Tstak&>(stak), nullptr,
                     [&](const char*, std::string*, const std::vector<Field>& fields,
                         const std::vector<int>*, size_t) {
                       for (const Field& field : fields) {
                         found = found || NeedsCleaning(*field.text, field.written);
                       }
                     });
  return found;
}

void NoteReplacedBytes(LoadReport* report, const std::vector<int>& lines) {
  if (!report) return;
  // A file of garbage would otherwise bury every other note.
  constexpr size_t kNotedLines = 20;
  for (size_t i = 0; i < lines.size() && i < kNotedLines; ++i) {
    report->Note(lines[i], "bytes that spell no character (not UTF-8) read as U+FFFD",
                 Severity::Warning);
  }
  if (lines.size() > kNotedLines) {
    report->Note(lines[kNotedLines],
                 "and on " + std::to_string(lines.size() - kNotedLines) +
                     " more lines: bytes that spell no character read as U+FFFD",
                 Severity::Warning);
  }
}

std::string_view ReadableUtf8(std::string_view text, std::string& repaired, LoadReport* report) {
  if (utf8::FirstMalformed(text) == std::string_view::npos) return text;
  repaired.assign(text);
  std::vector<int> lines;
  RepairUtf8(repaired, &lines);
  NoteReplacedBytes(report, lines);
  return repaired;
}

bool CleanOutputLines(TextLines& lines) {
  // A text of appended lines holds a line end inside a line as it was given; the check walks
  // the lines, not the text, so such an end is seen.
  auto unclean = [](std::string_view line) {
    return HasControlCharacters(line) || utf8::FirstMalformed(line) != std::string_view::npos;
  };
  bool found = false;
  for (std::string_view line : lines) {
    if (unclean(line)) {
      found = true;
      break;
    }
  }
  if (!found) return false;
  TextLines cleaned;
  for (std::string_view line : lines) {
    std::string text(line);
    ReplaceControlCharacters(text);
    RepairUtf8(text, nullptr);
    cleaned.append(text);
  }
  lines = std::move(cleaned);
  return true;
}

}  // namespace model
