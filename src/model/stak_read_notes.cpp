/*
 * Reads a native text through ParseStakString one line at a time and fills a LoadReport alongside.
 * After each line its keyword decides what is noted. An entry line gets its number fields checked
 * and records the line number of each entry it added. A mapping line records itself against the
 * entries whose layer name it matches, and any other keyword is noted as unknown. CleanEntryNames
 * runs last so that its notes can point at the entry lines recorded here.
 */
#include "model/stak_read_notes.h"

#include <exception>

#include "model/stak_fields.h"
#include "model/stak_file.h"
#include "model/stak_names.h"

namespace model {

namespace {

// A field that GetField cannot fetch is treated as empty text, which NoteNumberField reports as
// missing; only fields of the optional tail may be absent without a note.
void NoteFields(std::string_view keyword, const std::vector<NumberField>& fields,
                std::string_view line, int lineNo, LoadReport& report) {
  for (const NumberField& field : fields) {
    std::string text;
    try {
      text = GetField(field.index, line, false);
    } catch (const std::exception&) {
    }
    if (text.empty() && field.inTail) continue;
    NoteNumberField(report, lineNo, keyword, field.name, text, field.integer);
  }
}

}  // namespace

// The text is parsed only to see whether it throws; the parsed value is discarded.
void NoteNumberField(LoadReport& report, int lineNo, std::string_view what, std::string_view name,
                     std::string_view text, bool integer) {
  std::string head(what);
  head.append(1, ' ').append(name);
  if (text.empty()) {
    report.Note(lineNo, head + " is missing, read as 0", Severity::Warning);
    return;
  }
  try {
    if (integer) {
      StrToIntChecked(text);
    } else {
      StrToFloatInf(text);
    }
  } catch (const std::exception&) {
    report.Note(lineNo, head + " \"" + std::string(text) + "\" is not a number, read as 0",
                Severity::Warning);
  }
}

void ReadStakText(Tstak& stak, const TextLines& lines, LoadReport& report) {
  auto& where = report.lines;
  LayerNameIndex index;
  int lineNo = 0;
  for (std::string_view line : lines) {
    ++lineNo;
    // Counts taken before parsing and compared afterwards tell whether this line added an entry.
    const size_t dielectrics = stak.DielectricList.size();
    const size_t metals = stak.MetalList.size();
    const size_t vias = stak.ViaList.size();
    stak.ParseStakString(line, &index);

    std::string keyword;
    try {
      keyword = UpperStr(GetField(1, line, true));
    } catch (const std::exception&) {
    }
    if (keyword.empty()) continue;  // blank lines carry nothing

    // The resizes below with lineNo give the line number only to entries this line added; earlier
    // entries keep theirs, and nothing changes when the line added none. Example: 3 metals before
    // and 4 after, so metals[3] becomes lineNo.
    if (const std::vector<NumberField>* fields = NumberFieldsOf(keyword)) {
      NoteFields(keyword, *fields, line, lineNo, report);
      if (stak.DielectricList.size() == dielectrics && stak.MetalList.size() == metals &&
          stak.ViaList.size() == vias) {
        report.Note(lineNo, keyword + " line could not be read, line ignored", Severity::Warning);
      }
      where.dielectrics.resize(stak.DielectricList.size(), lineNo);
      where.metals.resize(stak.MetalList.size(), lineNo);
      where.vias.resize(stak.ViaList.size(), lineNo);
      continue;
    }
    // Mapping keywords count in capitals only, as the reader matches them.
    if (const MappingLine* kind = MappingLineOf(GetField(1, line, true))) {
      // Every mapping kind's lists grow to the current entry counts, with 0 meaning no mapping of
      // that kind yet, so the index writes below stay in range.
      for (const MappingLine& each : MappingLines()) {
        (where.*each.metalLines).resize(stak.MetalList.size(), 0);
        (where.*each.viaLines).resize(stak.ViaList.size(), 0);
      }
      const LayerNameIndex::Entries* entries = index.Find(stak, MappingLayerName(line));
      if (!entries) {
        report.Note(lineNo, "mapping for layer " + GetTextField(2, line) + " matches no entry",
                    Severity::Warning);
        continue;
      }
      // A later mapping of the same kind for the same entry overwrites the recorded line number.
      for (size_t i : entries->metals) (where.*kind->metalLines)[i] = lineNo;
      for (size_t i : entries->vias) (where.*kind->viaLines)[i] = lineNo;
      continue;
    }
    report.Note(lineNo, "unknown keyword " + GetTextField(1, line) + ", line ignored",
                Severity::Warning);
  }
  CleanEntryNames(stak, &report);
}

}  // namespace model
