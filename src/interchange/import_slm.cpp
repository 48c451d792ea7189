#include "interchange/import_slm.h"

#include <algorithm>
#include <cstddef>

#include "interchange/slm_parser.h"
#include "model/stak_names.h"

namespace interchange {

namespace {

size_t EntryCount(const model::Tstak& stak) {
  return stak.DielectricList.size() + stak.MetalList.size() + stak.ViaList.size();
}

// Every line as ParseSLMString reads it, with its notes and the line of each new entry.
void ParseNoted(model::Tstak& stak, const model::TextLines& lines, model::LoadReport& report) {
  model::SourceLines& where = report.lines;
  int lineNo = 0;  // entries that were there before get no line
  for (std::string_view line : lines) {
    where.dielectrics.resize(stak.DielectricList.size(), lineNo);
    where.metals.resize(stak.MetalList.size(), lineNo);
    where.vias.resize(stak.ViaList.size(), lineNo);
    ++lineNo;
    const size_t entries = EntryCount(stak);
    ParseSLMString(stak, line);
    NoteSLMString(line, lineNo, EntryCount(stak) > entries, stak.FreeSpaceHeight, report);
  }
  where.dielectrics.resize(stak.DielectricList.size(), lineNo);
  where.metals.resize(stak.MetalList.size(), lineNo);
  where.vias.resize(stak.ViaList.size(), lineNo);
}

}  // namespace

std::string ImportSlm(model::Tstak& stak, const model::TextLines& lines,
                      model::LoadReport* report) {
  if (stak.DielectricCount() > 0) stak = model::Tstak();
  const size_t firstNote = report ? report->notes.size() : 0;
  if (report) {
    ParseNoted(stak, lines, *report);
  } else {
    for (std::string_view line : lines) ParseSLMString(stak, line);
  }
  std::string errors;
  SetMomentumLayers(stak, errors, report);
  model::CleanEntryNames(stak, report);
  if (report) {
    // The notes on levels come after those on lines; the list reads best in file order.
    std::stable_sort(
        report->notes.begin() + static_cast<std::ptrdiff_t>(firstNote), report->notes.end(),
        [](const model::Finding& a, const model::Finding& b) { return a.line < b.line; });
  }
  return errors;
}

}  // namespace interchange
