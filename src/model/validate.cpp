/*
 * Checks a stack-up for invalid values (errors), implausible ones (warnings) and GDSII or DXF
 * mappings that disagree between entries on one layer. ValidateStak runs a Checker over the
 * dielectric, metal and via lists and then the mappings, in that order. Each check appends
 * Findings through Add, which labels the entry and passes the message through ShownText. CheckStak
 * puts the reader's notes first, then these findings, with source lines filled in by AttachLines.
 * FindingCountText and EntryLabel turn findings and entries into display text.
 */
#include "model/validate.h"

#include <cmath>
#include <map>

namespace model {

namespace {

// Thicknesses are in µm. Metals warn above 1000 or between 0 and 1e-3, and dielectrics warn
// outside 1e-3 to 1e5.
constexpr double kMaxMetalThickness = 1000;         // 1 mm
constexpr double kMinMetalThickness = 1e-3;         // 1 nm
constexpr double kMinDielectricThickness = 1e-3;    // 1 nm
constexpr double kMaxDielectricThickness = 100000;  // 100 mm
constexpr double kMinMetalConductivity = 1e4;       // S/m; below that it is a resistor

std::string Um(double value) {
  return FloatToGeneral(value) + " µm";
}

// The unit a thickness in µm was most likely typed in: the one that brings it nearest to a
// typical value within the plausible range.
std::string UnitGuess(double value, double low, double high, double typical) {
  struct Unit {
    double toMicrometres;
    const char* name;
  };
  // Multiplying the value by toMicrometres reads it as if typed in that unit. For example, a
  // dielectric of 0.1 µm gives 1e-4 as nm (out of range), 100 as mm and 1e5 as m (out of range).
  // So it gives ": entered in mm?", at distance 0 from the typical 100.
  static const Unit units[] = {{1e-3, "nm"}, {1e3, "mm"}, {1e6, "m"}};
  const char* best = nullptr;
  double bestDistance = 0;
  for (const Unit& u : units) {
    const double v = value * u.toMicrometres;
    if (!(v >= low && v <= high)) continue;
    const double distance = std::abs(std::log10(v / typical));
    // A strict comparison keeps the earlier unit on a tie, in the order nm, mm, m. When no unit
    // lands in range, the result is empty and the message ends without a guess.
    if (!best || distance < bestDistance) {
      best = u.name;
      bestDistance = distance;
    }
  }
  return best ? std::string(": entered in ") + best + "?" : std::string();
}

// Holds the stack by reference and only ever appends to out, so findings keep the order in which
// the checks run.
struct Checker {
  const Tstak& stak;
  std::vector<Finding> out;

  void Add(Severity severity, EntryRef entry, std::string message,
           FindingField field = FindingField::Entry) {
    Finding f;
    f.severity = severity;
    f.entry = entry;
    f.field = field;
    f.entryLabel = EntryLabel(stak, entry);
    f.message = ShownText(message);
    out.push_back(std::move(f));
  }

  int N() const { return stak.DielectricCount(); }
  // -1 (TOP) to N (GND) are faces of the stack.
  bool LevelExists(int level) const { return level >= -1 && level <= N(); }
  // N-1 and GND (N) are the same face.
  int Face(int level) const { return level == N() ? N() - 1 : level; }

  void Material(EntryRef e, double erel, double mrel, double tane, double tanm, double sigma) {
    // The negated comparisons also fail for NaN, so a non-number gets the same error as a value
    // below 1.
    if (!(erel >= 1))
      Add(Severity::Error, e, "permittivity " + FloatToGeneral(erel) + " is below 1");
    if (!(mrel >= 1))
      Add(Severity::Error, e, "permeability " + FloatToGeneral(mrel) + " is below 1");
    // A loss tangent of exactly 1 is an error; 0 is accepted.
    for (auto [value, what] : {std::pair{tane, "dielectric"}, std::pair{tanm, "magnetic"}}) {
      if (!(value >= 0 && value < 1)) {
        Add(Severity::Error, e,
            std::string(what) + " loss tangent " + FloatToGeneral(value) + " is outside 0 to 1");
      }
    }
    if (!(sigma >= 0))
      Add(Severity::Error, e, "conductivity " + SigmaToText(sigma) + " S/m is negative");
  }

  void Dielectrics() {
    for (int i = 0; i < N(); ++i) {
      const TDielectric& d = *stak.DielectricList[static_cast<size_t>(i)];
      EntryRef e{EntryRef::Kind::Dielectric, i};
      // The branches are exclusive, so a dielectric gets at most one thickness finding. Its
      // material is checked either way.
      if (!std::isfinite(d.thickness)) {
        Add(Severity::Error, e, "thickness " + FloatToGeneral(d.thickness) + " is not a number");
      } else if (d.thickness <= 0) {
        Add(Severity::Error, e, "thickness " + Um(d.thickness) + " is not positive");
      } else if (d.thickness < kMinDielectricThickness || d.thickness > kMaxDielectricThickness) {
        Add(Severity::Warning, e,
            "thickness " + Um(d.thickness) + " is implausible" +
                UnitGuess(d.thickness, 0.01, 10000, 100));
      }
      Material(e, d.erel, d.mrel, d.tane, d.tanm, d.sigma);
    }
  }

  // An empty level means the entry is not placed and is not checked. Otherwise the number
  // LayerStringToNumber gives must lie in -1 to N.
  void Level(EntryRef e, const std::string& level, const char* what) {
    if (!level.empty() && !LevelExists(stak.LayerStringToNumber(level))) {
      Add(Severity::Error, e, std::string(what) + " \"" + level + "\" does not exist");
    }
  }

  void Conductor(EntryRef e, double sigma, const std::string& type) {
    if (sigma < 0) {
      Add(Severity::Error, e, "conductivity " + SigmaToText(sigma) + " S/m is negative");
    } else if (sigma < kMinMetalConductivity && type != "Resistor") {
      std::string guess;
      // This holds for sigma from 1 to 100. For example, 58 read as MS/m is 58e6 S/m, a metal's
      // value, so the unit is suggested.
      if (sigma * 1e6 >= 1e6 && sigma * 1e6 <= 1e8) guess = ": entered in MS/m?";
      Add(Severity::Warning, e,
          "conductivity " + SigmaToText(sigma) + " S/m is low for a metal" + guess);
    }
  }

  void Metals() {
    for (int i = 0; i < stak.MetalCount(); ++i) {
      const TMetal& m = *stak.MetalList[static_cast<size_t>(i)];
      EntryRef e{EntryRef::Kind::Metal, i};
      Level(e, m.SonLevel, "level");
      // The level is saved through the layer name, so a placed metal without one loses its level.
      if (!m.SonLevel.empty() && m.LayerName.empty()) {
        Add(Severity::Error, e,
            "lies on level " + m.SonLevel +
                " but has no layer name, so it is saved without its level");
      }
      const bool thick = m.SonMetalType == "ThickMetalModel";
      // Only one thickness finding per metal. Thickness 0 is accepted unless the metal is a thick
      // metal.
      if (!std::isfinite(m.thickness) || m.thickness < 0) {
        Add(Severity::Error, e, "thickness " + FloatToGeneral(m.thickness) + " is not valid");
      } else if (m.thickness > kMaxMetalThickness ||
                 (m.thickness > 0 && m.thickness < kMinMetalThickness)) {
        Add(Severity::Warning, e,
            Um(m.thickness) + " is implausible for a metal" +
                UnitGuess(m.thickness, 0.01, 200, 10));
      } else if (thick && m.thickness == 0) {
        Add(Severity::Warning, e, "thick metal with thickness 0");
      }
      Conductor(e, m.sigma, m.SonMetalType);
      // Writers and the calculator take a resistor by its sheet resistance; without one it is
      // a short.
      if (m.SonMetalType == "Resistor" && !HasSheetResistance(m)) {
        Add(Severity::Warning, e,
            "resistor without a sheet resistance: Rdc is 0 and no finite conductivity above 0 "
            "is given over a thickness, so it is written as a short");
      }
      // A thick metal grows up into the dielectric whose bottom face it lies on.
      const int level = stak.LayerStringToNumber(m.SonLevel);
      // TOP (-1) has no dielectric below it, so it is excluded. Face maps GND onto N-1 to stay
      // inside DielectricList; for example, with N=3, level 3 uses dielectric 2.
      if (thick && N() > 0 && level >= 0 && level <= N()) {
        const TDielectric& d = *stak.DielectricList[static_cast<size_t>(Face(level))];
        // An infinite thickness has already been reported as not valid, so the isfinite test keeps
        // it from being reported twice.
        if (m.thickness > d.thickness && std::isfinite(m.thickness)) {
          Add(Severity::Warning, e,
              "thick metal of " + Um(m.thickness) + " is thicker than the dielectric \"" + d.name +
                  "\" (" + Um(d.thickness) + ") it grows into");
        }
      }
    }
  }

  void Vias() {
    for (int i = 0; i < stak.ViaCount(); ++i) {
      const TVia& v = *stak.ViaList[static_cast<size_t>(i)];
      EntryRef e{EntryRef::Kind::Via, i};
      Level(e, v.SonLevel, "start level");
      Level(e, v.SonToLevel, "end level");
      const bool from = !v.SonLevel.empty(), to = !v.SonToLevel.empty();
      // A via needs both levels or neither.
      if (from != to) {
        Add(Severity::Error, e,
            std::string("has ") +
                (from ? "a start level but no end level" : "an end level but no start level") +
                ", so it is saved without its levels");
      } else if (from && to) {
        const int a = stak.LayerStringToNumber(v.SonLevel);
        const int b = stak.LayerStringToNumber(v.SonToLevel);
        if (LevelExists(a) && LevelExists(b)) {
          // Levels are compared as faces. With N=3, levels 2 and 3 (GND) are the same face, so
          // this is an error.
          if (Face(a) == Face(b)) {
            Add(Severity::Error, e,
                "starts and ends on the same level (" + v.SonLevel + " to " + v.SonToLevel + ")");
          } else if (Face(a) > Face(b)) {
            Add(Severity::Warning, e,
                "levels reversed: runs up from " + v.SonLevel + " to " + v.SonToLevel);
          }
        }
        if (v.LayerName.empty()) {
          Add(Severity::Error, e,
              "runs between levels but has no layer name, so it is saved without its levels");
        }
      }
      // A via thickness of 0 is accepted.
      if (!std::isfinite(v.thickness) || v.thickness < 0) {
        Add(Severity::Error, e, "thickness " + FloatToGeneral(v.thickness) + " is not valid");
      }
      Conductor(e, v.sigma, v.SonMetalType);
    }
  }

  void Mappings() {
    struct Seen {
      EntryRef entry;
      std::string value;
    };
    // There is one pass per mapping field, each with its own byLayer map, so GDSII and DXF
    // mappings are compared only against their own kind.
    for (FindingField field : {FindingField::GDSLayer, FindingField::DXFLayer}) {
      const bool gds = field == FindingField::GDSLayer;
      std::map<std::string, Seen> byLayer;
      auto visit = [&](EntryRef e, const std::string& layer, const std::string& mapping) {
        // An empty mapping is skipped entirely. An empty layer still gets the GDSII format check,
        // but it takes no part in the comparison.
        if (mapping.empty()) return;
        if (gds && !IsValidGDSMapping(mapping)) {
          Add(Severity::Error, e,
              "GDSII mapping \"" + mapping + "\" is not layer or layer;datatype in 0 to 65535",
              field);
        }
        if (layer.empty()) return;
        // The first mapping seen on a layer is kept as the reference. Metals are visited before
        // vias, and each later differing entry gets its own error naming that first entry.
        auto [it, fresh] = byLayer.try_emplace(layer, Seen{e, mapping});
        if (!fresh && it->second.value != mapping) {
          Add(Severity::Error, e,
              std::string(gds ? "GDSII" : "DXF") + " mapping \"" + mapping + "\" differs from \"" +
                  it->second.value + "\" of " + EntryLabel(stak, it->second.entry) +
                  " on the same layer " + layer,
              field);
        }
      };
      for (int i = 0; i < stak.MetalCount(); ++i) {
        const TMetal& m = *stak.MetalList[static_cast<size_t>(i)];
        visit({EntryRef::Kind::Metal, i}, m.LayerName, gds ? m.GDSLayer : m.DXFLayer);
      }
      for (int i = 0; i < stak.ViaCount(); ++i) {
        const TVia& v = *stak.ViaList[static_cast<size_t>(i)];
        visit({EntryRef::Kind::Via, i}, v.LayerName, gds ? v.GDSLayer : v.DXFLayer);
      }
    }
  }
};

bool IsNumberIn16Bits(std::string_view text) {
  // At most five digits, so the value cannot overflow an unsigned int before the range test.
  // "65535" and "00007" pass; "65536", "" and "+1" fail.
  if (text.empty() || text.size() > 5) return false;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value <= 65535;
}

}  // namespace

bool IsValidGDSMapping(std::string_view mapping) {
  // The text is split at the first semicolon, so "5;" has an empty datatype and fails, and "1;2;3"
  // fails because ';' is not a digit.
  const size_t semicolon = mapping.find(';');
  if (semicolon == std::string_view::npos) return IsNumberIn16Bits(mapping);
  return IsNumberIn16Bits(mapping.substr(0, semicolon)) &&
         IsNumberIn16Bits(mapping.substr(semicolon + 1));
}

std::string EntryLabel(const Tstak& stak, const EntryRef& entry) {
  auto placed = [](const std::string& name, const std::string& layer) {
    std::string label = QuotedText(name);
    if (!layer.empty()) label += " (" + ShownText(layer) + ")";
    return label;
  };
  // The index is cast before the range check, but each case tests index >= 0 first. Out-of-range
  // indexes and Kind::None fall through to "stack-up".
  const size_t i = static_cast<size_t>(entry.index);
  switch (entry.kind) {
    case EntryRef::Kind::Dielectric:
      if (entry.index >= 0 && i < stak.DielectricList.size()) {
        return "dielectric " + std::to_string(entry.index) + " " +
               QuotedText(stak.DielectricList[i]->name);
      }
      break;
    case EntryRef::Kind::Metal:
      if (entry.index >= 0 && i < stak.MetalList.size()) {
        return "metal " + placed(stak.MetalList[i]->MetalName, stak.MetalList[i]->LayerName);
      }
      break;
    case EntryRef::Kind::Via:
      if (entry.index >= 0 && i < stak.ViaList.size()) {
        return "via " + placed(stak.ViaList[i]->MetalName, stak.ViaList[i]->LayerName);
      }
      break;
    case EntryRef::Kind::None:
      break;
  }
  return "stack-up";
}

std::vector<Finding> ValidateStak(const Tstak& stak) {
  Checker c{stak, {}};
  c.Dielectrics();
  c.Metals();
  c.Vias();
  c.Mappings();
  return std::move(c.out);
}

void AttachLines(std::vector<Finding>& findings, const SourceLines& lines) {
  for (Finding& f : findings) {
    if (f.line == 0) f.line = lines.LineOf(f.entry, f.field);
  }
}

std::vector<Finding> CheckStak(const Tstak& stak, const LoadReport& report) {
  // The reader's notes are copied unchanged and come before the validation findings.
  std::vector<Finding> all = report.notes;
  std::vector<Finding> findings = ValidateStak(stak);
  AttachLines(findings, report.lines);
  all.insert(all.end(), findings.begin(), findings.end());
  return all;
}

std::string FindingCountText(const std::vector<Finding>& findings) {
  // One counter per severity, indexed by its integer value. Errors and warnings are always shown
  // ("0 errors, 1 warning"), and notes only when there is at least one.
  size_t counts[3] = {0, 0, 0};
  for (const Finding& f : findings) ++counts[static_cast<int>(f.severity)];
  auto plural = [](size_t n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
  };
  std::string text = plural(counts[static_cast<int>(Severity::Error)], "error") + ", " +
                     plural(counts[static_cast<int>(Severity::Warning)], "warning");
  if (const size_t notes = counts[static_cast<int>(Severity::Note)]) {
    text += ", " + plural(notes, "note");
  }
  return text;
}

}  // namespace model
