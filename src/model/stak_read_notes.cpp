#include "model/stak_read_notes.h"

#include <exception>

#include "model/stak_file.h"
#include "model/stak_names.h"

namespace model {

namespace {

enum class Kind { Float, Int };

struct FieldSpec {
  int index;
  const char* name;
  Kind kind = Kind::Float;
  bool required = true;  // a missing one reads as 0; the others belong to an optional tail
};

struct LineSpec {
  const char* keyword;
  std::vector<FieldSpec> fields;
};

const std::vector<LineSpec>& Specs() {
  static const std::vector<LineSpec> specs = {
      {"DIEL",
       {{2, "thickness"},
        {3, "permittivity"},
        {4, "permeability"},
        {5, "dielectric loss tangent"},
        {6, "magnetic loss tangent"},
        {7, "conductivity"}}},
      {"METAL",
       {{3, "growth"},
        {4, "Rdc"},
        {5, "Rrf"},
        {6, "Xdc"},
        {7, "Ls"},
        {8, "pattern", Kind::Int},
        {12, "conductivity"},
        {13, "thickness"},
        {14, "current ratio"},
        {15, "sheet count", Kind::Int},
        {17, "xmin", Kind::Int, false},
        {18, "xmax", Kind::Int, false},
        {19, "ymin", Kind::Int, false},
        {20, "ymax", Kind::Int, false},
        {23, "top roughness", Kind::Float, false},
        {24, "bottom roughness", Kind::Float, false}}},
      {"MATERIAL",
       {{3, "Rdc"},
        {4, "Rrf"},
        {5, "Xdc"},
        {6, "Ls"},
        {7, "pattern", Kind::Int},
        {9, "conductivity"},
        {10, "thickness"},
        {11, "current ratio"},
        {12, "sheet count", Kind::Int},
        {14, "top roughness", Kind::Float, false},
        {15, "bottom roughness", Kind::Float, false}}},
      {"VIA",
       {{3, "growth"},
        {4, "Rdc"},
        {5, "Rrf"},
        {6, "Xdc"},
        {7, "Ls"},
        {8, "pattern", Kind::Int},
        {13, "conductivity"},
        {14, "thickness"},
        {15, "current ratio"},
        {16, "sheet count", Kind::Int},
        {19, "fill factor", Kind::Float, false}}},
      {"VMATERIAL",
       {{3, "Rdc"},
        {4, "Rrf"},
        {5, "Xdc"},
        {6, "pattern", Kind::Int},
        {8, "conductivity"},
        {9, "thickness"},
        {10, "fill factor"}}},
  };
  return specs;
}

void NoteFields(const LineSpec& spec, std::string_view line, int lineNo, LoadReport& report) {
  for (const FieldSpec& field : spec.fields) {
    std::string text;
    try {
      text = GetField(field.index, line, false);
    } catch (const std::exception&) {
    }
    if (text.empty() && !field.required) continue;
    NoteNumberField(report, lineNo, spec.keyword, field.name, text, field.kind == Kind::Int);
  }
}

}  // namespace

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

    bool known = false;
    for (const LineSpec& spec : Specs()) {
      if (keyword != spec.keyword) continue;
      known = true;
      NoteFields(spec, line, lineNo, report);
    }
    if (known) {
      if (stak.DielectricList.size() == dielectrics && stak.MetalList.size() == metals &&
          stak.ViaList.size() == vias) {
        report.Note(lineNo, keyword + " line could not be read, line ignored", Severity::Warning);
      }
      where.dielectrics.resize(stak.DielectricList.size(), lineNo);
      where.metals.resize(stak.MetalList.size(), lineNo);
      where.vias.resize(stak.ViaList.size(), lineNo);
      continue;
    }
    if (keyword == "GDSLAYER" || keyword == "DXFLAYER") {
      const bool gds = keyword == "GDSLAYER";
      const std::string layer = GetTextField(2, line);
      bool matched = false;
      const LayerNameIndex::Entries* entries = index.Find(stak, layer);
      auto record = [&](const auto& list, const std::vector<size_t>* named,
                        std::vector<int>& gdsLines, std::vector<int>& dxfLines) {
        gdsLines.resize(list.size(), 0);
        dxfLines.resize(list.size(), 0);
        if (!named) return;
        for (size_t i : *named) {
          matched = true;
          (gds ? gdsLines : dxfLines)[i] = lineNo;
        }
      };
      record(stak.MetalList, entries ? &entries->metals : nullptr, where.metalGDS, where.metalDXF);
      record(stak.ViaList, entries ? &entries->vias : nullptr, where.viaGDS, where.viaDXF);
      if (!matched) {
        report.Note(lineNo, "mapping for layer " + layer + " matches no entry", Severity::Warning);
      }
      continue;
    }
    report.Note(lineNo, "unknown keyword " + GetTextField(1, line) + ", line ignored",
                Severity::Warning);
  }
  CleanEntryNames(stak, &report);
}

}  // namespace model
