// Line parsers of the substrate reader: one line into one object, then heights into levels.
#include "interchange/slm_parser.h"

#include <cmath>
#include <exception>
#include <initializer_list>
#include <stdexcept>

#include "model/stak_read_notes.h"

namespace interchange {

using model::GetFloatField;
using model::GetIntField;
using model::GetTextField;
using model::kInfiniteSigma;
using model::TDielectric;
using model::TMetal;
using model::TVia;

namespace {

// Heights in the file are metres; equal heights are the same face.
bool SameHeight(double a, double b) {
  return std::fabs(a - b) < 1e-20;
}

double Divided(double value, double by) {
  if (by == 0) throw std::domain_error("division by zero");
  return value / by;
}

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Micrometres per unit of a metal thickness, by the unit of its line; false for a unit that is
// not known. The digit codes are the old form; current files name the unit as a word.
bool FindThicknessUnit(std::string_view unit, double& factor) {
  struct Unit {
    std::string_view text;
    double factor;
  };
  static constexpr Unit kCodes[] = {{"1", 25.4},    {"2", 25400.0},   {"3", 1.0},     {"4", 1000.0},
                                    {"5", 10000.0}, {"6", 1000000.0}, {"7", 304800.0}};
  static constexpr Unit kWords[] = {{"nm", 0.001},   {"um", 1.0},      {"mm", 1000.0},
                                    {"cm", 10000.0}, {"m", 1000000.0}, {"mil", 25.4},
                                    {"in", 25400.0}, {"ft", 304800.0}};
  for (const Unit& u : kCodes) {
    if (u.text == unit) {
      factor = u.factor;
      return true;
    }
  }
  const std::string word = LowerAscii(unit);
  for (const Unit& u : kWords) {
    if (u.text == word) {
      factor = u.factor;
      return true;
    }
  }
  return false;
}

// An unknown unit leaves the value as it stands.
double ThicknessInMicrometres(double thickness, std::string_view unit) {
  double factor = 1.0;
  return FindThicknessUnit(unit, factor) ? thickness * factor : thickness;
}

struct SlmField {
  int index;
  const char* name;
  bool integer = false;
};

void NoteFields(model::LoadReport& report, int lineNo, std::string_view what, std::string_view line,
                std::initializer_list<SlmField> fields) {
  for (const SlmField& f : fields) {
    model::NoteNumberField(report, lineNo, what, f.name, GetTextField(f.index, line), f.integer);
  }
}

void Warn(model::LoadReport& report, int lineNo, std::string message) {
  report.Note(lineNo, std::move(message), model::Severity::Warning);
}

// "KW NAME is missing" or "KW NAME "TEXT" is not known", for a text field with fixed values.
std::string NotKnown(std::string_view what, std::string_view name, const std::string& text) {
  return std::string(what) + " " + std::string(name) +
         (text.empty() ? " is missing" : " \"" + text + "\" is not known");
}

void NoteSubstrate(std::string_view what, std::string_view line, int lineNo, bool added,
                   double freeSpaceHeight, model::LoadReport& report) {
  NoteFields(report, lineNo, what, line,
             {{3, "electric loss kind", true},
              {4, "permittivity"},
              {5, "electric loss"},
              {6, "magnetic loss kind", true},
              {7, "permeability"},
              {8, "magnetic loss"},
              {10, "bottom height"}});
  const bool freeSpace = GetTextField(9, line) == "-1";
  if (!freeSpace) NoteFields(report, lineNo, what, line, {{11, "top height"}});
  const std::string head(what);
  if (!added) {
    if (GetIntField(3, line) == 0 && GetFloatField(4, line) == 0) {
      Warn(report, lineNo,
           head + " electric loss kind 0 divides by a permittivity of 0, line ignored");
    } else if (GetIntField(6, line) == 0 && GetFloatField(7, line) == 0) {
      Warn(report, lineNo,
           head + " magnetic loss kind 0 divides by a permeability of 0, line ignored");
    } else {
      Warn(report, lineNo, head + " line could not be read, line ignored");
    }
    return;
  }
  const int electricKind = GetIntField(3, line);
  const double electricLoss = GetFloatField(5, line);
  if (electricKind != 0 && electricKind != 1 && electricKind != 2 && electricLoss != 0) {
    Warn(report, lineNo,
         head + " electric loss kind " + GetTextField(3, line) + " is not known, its loss " +
             model::FloatToGeneral(electricLoss) + " is not taken");
  }
  if (freeSpace) {
    report.Note(lineNo, "open layer \"" + GetTextField(2, line) +
                            "\" gets the free-space height of " +
                            model::FloatToGeneral(freeSpaceHeight) + " µm");
  }
}

void NoteMetal(std::string_view what, std::string_view line, int lineNo,
               model::LoadReport& report) {
  NoteFields(report, lineNo, what, line, {{3, "height"}});
  const std::string kind = GetTextField(6, line);
  int thicknessField = 0;
  if (kind == "1") {
    thicknessField = 12;
  } else if (kind == "2") {
    NoteFields(report, lineNo, what, line, {{7, "conductivity"}});
    thicknessField = 8;
  } else if (kind == "3") {
    NoteFields(report, lineNo, what, line, {{7, "conductivity"}});
    thicknessField = 12;
  } else if (kind == "4") {
    NoteFields(report, lineNo, what, line, {{7, "Rdc"}, {8, "Rrf"}});
    return;
  } else {
    Warn(report, lineNo,
         NotKnown(what, "metal kind", kind) + ", read as a lossless metal of thickness 0");
    return;
  }
  NoteFields(report, lineNo, what, line, {{thicknessField, "thickness"}});
  const std::string direction = GetTextField(11, line);
  if (direction != "0" && direction != "1" && direction != "-1") {
    Warn(report, lineNo,
         NotKnown(what, "thickness direction", direction) + ", read as not growing");
  }
  const std::string unit = GetTextField(13, line);
  double factor = 1.0;
  if (GetFloatField(thicknessField, line) != 0 && !FindThicknessUnit(unit, factor)) {
    Warn(report, lineNo, NotKnown(what, "thickness unit", unit) + ", read as micrometres");
  }
}

void NoteVia(std::string_view what, std::string_view line, int lineNo, model::LoadReport& report) {
  NoteFields(report, lineNo, what, line, {{3, "height"}});
  const std::string kind = GetTextField(6, line);
  if (kind == "2" || kind == "3") {
    NoteFields(report, lineNo, what, line, {{7, "conductivity"}});
    report.Note(lineNo, "via \"" + GetTextField(2, line) +
                            "\" read as a wall of the assumed thickness 10 µm");
  } else if (kind == "4") {
    NoteFields(report, lineNo, what, line, {{7, "Rdc"}, {8, "Rrf"}});
  } else if (kind != "1") {
    Warn(report, lineNo, NotKnown(what, "via kind", kind) + ", read with conductivity 0");
  }
}

}  // namespace

template <>
std::unique_ptr<TDielectric> CreateFromSLMString<TDielectric>(std::string_view line,
                                                              double FreeSpaceHeight) {
  auto d = std::make_unique<TDielectric>();
  d->name = GetTextField(2, line);
  const int electricKind = GetIntField(3, line);
  d->erel = GetFloatField(4, line);
  const double electricLoss = GetFloatField(5, line);
  const int magneticKind = GetIntField(6, line);
  d->mrel = GetFloatField(7, line);
  const double magneticLoss = GetFloatField(8, line);
  const bool freeSpace = GetTextField(9, line) == "-1";
  const double bottom = GetFloatField(10, line);
  const double top = GetFloatField(11, line);
  d->slm_zpos = bottom;
  if (freeSpace) {
    d->thickness = FreeSpaceHeight;
  } else {
    // Micrometres rounded to six decimals, halves to even.
    d->thickness = std::nearbyint((top - bottom) * 1000000 * 1000000) / 1000000;
  }
  d->sigma = 0;
  d->tane = 0;
  switch (electricKind) {
    case 0:
      d->tane = Divided(electricLoss, d->erel);
      break;
    case 1:
      d->tane = electricLoss;
      break;
    case 2:
      d->sigma = electricLoss;
      break;
    default:
      break;
  }
  d->tanm = magneticKind == 0 ? Divided(magneticLoss, d->mrel) : magneticLoss;
  return d;
}

template <>
std::unique_ptr<TMetal> CreateFromSLMString<TMetal>(std::string_view line) {
  auto m = std::make_unique<TMetal>();
  m->MetalName = GetTextField(2, line);
  m->LayerName = m->MetalName;
  m->slm_zpos = GetFloatField(3, line);
  const std::string kind = GetTextField(6, line);
  const std::string direction = GetTextField(11, line);
  m->sigma = kInfiniteSigma;
  m->thickness = 0;
  m->color = 1;
  if (direction == "1") {
    m->SonMetalType = "ThickMetalModelUp";
  } else if (direction == "-1") {
    m->SonMetalType = "ThickMetalModelDown";
  } else {
    m->SonMetalType = "Normal";
  }
  if (kind == "1") {
    m->thickness = GetFloatField(12, line);
  } else if (kind == "2") {
    m->sigma = GetFloatField(7, line);
    m->thickness = GetFloatField(8, line);
  } else if (kind == "3") {
    m->sigma = GetFloatField(7, line);
    m->thickness = GetFloatField(12, line);
  } else if (kind == "4") {
    m->Rdc = GetFloatField(7, line);
    m->Rrf = GetFloatField(8, line);
    m->SonMetalType = "General";
  }
  m->thickness = ThicknessInMicrometres(m->thickness, GetTextField(13, line));
  return m;
}

template <>
std::unique_ptr<TVia> CreateFromSLMString<TVia>(std::string_view line) {
  auto v = std::make_unique<TVia>();
  v->MetalName = GetTextField(2, line);
  v->LayerName = v->MetalName;
  v->slm_zpos = GetFloatField(3, line);
  v->SonMetalType = "Normal";
  const std::string kind = GetTextField(6, line);
  v->sigma = 0;
  v->thickness = 0;
  if (kind == "1") {
    v->sigma = kInfiniteSigma;
  } else if (kind == "2" || kind == "3") {
    v->sigma = GetFloatField(7, line);
    v->thickness = 10;  // a wall thickness
  } else if (kind == "4") {
    v->Rdc = GetFloatField(7, line);
    v->Rrf = GetFloatField(8, line);
    v->SonMetalType = "General";
  }
  return v;
}

void ParseSLMString(model::Tstak& stak, std::string_view line) {
  try {
    const std::string keyword = model::GetField(1, line, true);
    const std::string_view prefix = std::string_view(keyword).substr(0, 3);
    const std::string kind = model::GetField(5, line, true);
    if (prefix == "SUB" && keyword != "SUBNAME") {
      stak.DielectricList.push_back(CreateFromSLMString<TDielectric>(line, stak.FreeSpaceHeight));
    } else if (prefix == "MET" && kind == "2") {
      stak.MetalList.push_back(CreateFromSLMString<TMetal>(line));
    } else if (prefix == "MET" && kind == "4") {
      stak.ViaList.push_back(CreateFromSLMString<TVia>(line));
    }
  } catch (const std::exception&) {
    // A line that cannot be read adds nothing.
  }
}

void NoteSLMString(std::string_view line, int lineNo, bool added, double freeSpaceHeight,
                   model::LoadReport& report) {
  const std::string keyword = model::GetField(1, line, true);
  if (keyword.empty()) return;  // a blank line carries nothing
  const std::string_view prefix = std::string_view(keyword).substr(0, 3);
  const std::string what = GetTextField(1, line);
  if (prefix == "SUB" && keyword != "SUBNAME") {
    NoteSubstrate(what, line, lineNo, added, freeSpaceHeight, report);
  } else if (prefix == "MET") {
    const std::string layer = model::GetField(5, line, true);
    if (layer == "2") {
      NoteMetal(what, line, lineNo, report);
    } else if (layer == "4") {
      NoteVia(what, line, lineNo, report);
    } else {
      Warn(report, lineNo,
           what +
               (layer.empty() ? " layer type is missing"
                              : " layer type " + layer + " is not a metal (2) or via (4)") +
               ", line ignored");
    }
  } else if (keyword != "VERSION" && keyword != "UNIT" && keyword != "SUBNAME" &&
             keyword != "TOP" && keyword != "BOTTOM") {
    report.Note(lineNo, "unknown keyword " + what + ", line ignored");
  }
}

void SetMomentumLayers(model::Tstak& stak, std::string& errors, model::LoadReport* report) {
  auto& DielectricList = stak.DielectricList;
  auto& MetalList = stak.MetalList;
  auto& ViaList = stak.ViaList;
  if (report) {
    report->lines.dielectrics.resize(DielectricList.size(), 0);
    report->lines.metals.resize(MetalList.size(), 0);
    report->lines.vias.resize(ViaList.size(), 0);
  }
  auto metalLine = [&](const TMetal* metal) {
    for (size_t i = 0; i < MetalList.size(); ++i) {
      if (MetalList[i].get() == metal) return report->lines.metals[i];
    }
    return 0;
  };
  const int n = stak.DielectricCount();
  if (!ViaList.empty() && n > 0) {
    for (auto& via : ViaList) {
      for (int i = 0; i < n; ++i) {
        if (SameHeight(via->slm_zpos, DielectricList[static_cast<size_t>(i)]->slm_zpos)) {
          via->SonLevel = stak.LayerNumberToString(i);
          via->SonToLevel = stak.LayerNumberToString(i + 1);
        }
      }
    }
  }

  std::string thinList;
  if (!MetalList.empty() && n > 0) {
    for (auto& metal : MetalList) {
      for (int i = 0; i < n - 1; ++i) {
        if (SameHeight(metal->slm_zpos, DielectricList[static_cast<size_t>(i)]->slm_zpos)) {
          metal->SonLevel = stak.LayerNumberToString(i);
        }
      }
    }

    // Several metals at one height cannot be thick metals: they become thin ones.
    for (auto& dielectric : DielectricList) dielectric->MetalsOnLevel.clear();
    for (auto& metal : MetalList) {
      const int k = stak.LayerStringToNumber(metal->SonLevel);
      if (k >= 0 && k < n)
        DielectricList[static_cast<size_t>(k)]->MetalsOnLevel.push_back(metal.get());
    }
    for (auto& dielectric : DielectricList) {
      if (dielectric->MetalsOnLevel.size() <= 1) continue;
      for (TMetal* metal : dielectric->MetalsOnLevel) {
        const std::string name = metal->MetalName;
        metal->SonMetalType = "Normal";
        thinList += name + " ";
        metal->MetalName += "_thin";
        if (report) {
          report->Note(metalLine(metal), "metal \"" + name +
                                             "\" shares its level with another metal and is "
                                             "read as the thin metal \"" +
                                             metal->MetalName + "\"");
        }
      }
    }

    for (size_t mi = 0; mi < MetalList.size(); ++mi) {
      auto& metal = MetalList[mi];
      for (int i = 0; i < stak.DielectricCount() - 1; ++i) {
        TDielectric& dielectric = *DielectricList[static_cast<size_t>(i)];
        if (!SameHeight(metal->slm_zpos, dielectric.slm_zpos)) continue;
        metal->SonLevel = stak.LayerNumberToString(i);
        if (metal->SonMetalType == "ThickMetalModelUp") {
          metal->SonMetalType = "ThickMetalModel";
          dielectric.thickness += metal->thickness;
          if (report) {
            report->Note(report->lines.metals[mi],
                         "thick metal \"" + metal->MetalName + "\" grows up: layer \"" +
                             dielectric.name + "\" above it read " +
                             model::FloatToGeneral(metal->thickness) + " µm thicker");
          }
        } else if (metal->SonMetalType == "ThickMetalModelDown") {
          // The metal grows down: a layer of its thickness, of the material below, takes it.
          auto grown = DielectricList[static_cast<size_t>(i + 1)]->Clone();
          grown->thickness = metal->thickness;
          grown->name += "_TM";
          grown->slm_zpos = -1.0;
          stak.InsertDielectric(i + 1, std::move(grown));
          metal->SonLevel = stak.LayerNumberToString(i + 1);
          metal->SonMetalType = "ThickMetalModel";
          if (report) {
            auto& lines = report->lines.dielectrics;
            lines.insert(lines.begin() + i + 1, report->lines.metals[mi]);
            report->Note(report->lines.metals[mi],
                         "thick metal \"" + metal->MetalName + "\" grows down: layer \"" +
                             DielectricList[static_cast<size_t>(i + 1)]->name + "\" of " +
                             model::FloatToGeneral(metal->thickness) + " µm inserted below it");
          }
        }
      }
    }
  }

  if (report) {
    for (size_t i = 0; i < MetalList.size(); ++i) {
      const TMetal& metal = *MetalList[i];
      if (!metal.SonLevel.empty() || report->lines.metals[i] == 0) continue;
      report->Note(report->lines.metals[i],
                   "metal \"" + metal.MetalName + "\" at height " +
                       model::FloatToGeneral(metal.slm_zpos) +
                       " m is not at a face between two layers, left without level",
                   model::Severity::Warning);
    }
    for (size_t i = 0; i < ViaList.size(); ++i) {
      const TVia& via = *ViaList[i];
      if (!via.SonLevel.empty() || report->lines.vias[i] == 0) continue;
      report->Note(report->lines.vias[i],
                   "via \"" + via.MetalName + "\" at height " +
                       model::FloatToGeneral(via.slm_zpos) +
                       " m is not at the bottom of a layer, left without levels",
                   model::Severity::Warning);
    }
  }

  errors = thinList.empty()
               ? std::string()
               : "The following metals layers have been set to thin metal: " + thinList;
}

}  // namespace interchange
