// Line parsers of the substrate reader: one line into one object, then heights into levels.
#include "interchange/slm_parser.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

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
  // An absolute tolerance in metres; for heights near a millimetre the gap between adjacent
  // doubles already exceeds 1e-20, so there it means exact equality.
  return std::fabs(a - b) < 1e-20;
}

double Divided(double value, double by) {
  // Throws rather than producing infinity; ParseSLMString catches this and drops the line, and
  // NoteSubstrate names the cause.
  if (by == 0) throw std::domain_error("division by zero");
  return value / by;
}

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Only ASCII capitals change; other bytes pass through, with no dependence on the locale.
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
  // Digit codes must match exactly; words match after lowering, so "MM" and "Mil" are found.
  // Example: "mil" gives 25.4, so a thickness of 2 becomes 50.8 µm.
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
  // factor stays 1.0 when the unit is not found, hence the value is returned unscaled.
  return FindThicknessUnit(unit, factor) ? thickness * factor : thickness;
}

struct SlmField {
  int index;
  const char* name;
  // Fields marked integer are checked by NoteNumberField as whole numbers.
  bool integer = false;
};

void NoteFields(model::LoadReport& report, int lineNo, std::string_view what, std::string_view line,
                std::initializer_list<SlmField> fields) {
  for (const SlmField& f : fields) {
    // Each field's raw text is passed on; NoteNumberField decides what, if anything, is noted.
    model::NoteNumberField(report, lineNo, what, f.name, GetTextField(f.index, line), f.integer);
  }
}

void Warn(model::LoadReport& report, int lineNo, std::string message) {
  report.Note(lineNo, std::move(message), model::Severity::Warning);
}

// "KW NAME is missing" or "KW NAME "TEXT" is not known", for a text field with fixed values.
std::string NotKnown(std::string_view what, std::string_view name, const std::string& text) {
  // Example: what "MET", name "metal kind" and text "9" give MET metal kind "9" is not known;
  // empty text gives MET metal kind is missing.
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
  // An open layer's top height is never read by CreateFromSLMString, so it is not checked.
  const bool freeSpace = GetTextField(9, line) == "-1";
  if (!freeSpace) NoteFields(report, lineNo, what, line, {{11, "top height"}});
  const std::string head(what);
  if (!added) {
    // Tested in the order CreateFromSLMString divides, electric before magnetic, so the note names
    // the division that threw first; anything else is reported as unreadable.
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
  // Kinds other than 0, 1 and 2 leave both tane and sigma at 0, so a nonzero loss is lost; a zero
  // loss needs no warning.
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
  // Mirrors CreateFromSLMString<TMetal>: kinds 1 and 3 read thickness from field 12, kind 2 from
  // field 8, and kind 4 reads resistances and no thickness.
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
    // An unknown kind keeps the defaults kInfiniteSigma and thickness 0 in CreateFromSLMString.
    Warn(report, lineNo,
         NotKnown(what, "metal kind", kind) + ", read as a lossless metal of thickness 0");
    return;
  }
  NoteFields(report, lineNo, what, line, {{thicknessField, "thickness"}});
  const std::string direction = GetTextField(11, line);
  // Any direction other than 1 or -1 yields SonMetalType "Normal".
  if (direction != "0" && direction != "1" && direction != "-1") {
    Warn(report, lineNo,
         NotKnown(what, "thickness direction", direction) + ", read as not growing");
  }
  const std::string unit = GetTextField(13, line);
  double factor = 1.0;
  // The unit only scales a nonzero thickness, so an unknown unit on thickness 0 goes unreported.
  if (GetFloatField(thicknessField, line) != 0 && !FindThicknessUnit(unit, factor)) {
    Warn(report, lineNo, NotKnown(what, "thickness unit", unit) + ", read as micrometres");
  }
}

void NoteVia(std::string_view what, std::string_view line, int lineNo, model::LoadReport& report) {
  NoteFields(report, lineNo, what, line, {{3, "height"}});
  const std::string kind = GetTextField(6, line);
  // Mirrors CreateFromSLMString<TVia>: kind 1 gets infinite sigma, kinds 2 and 3 a conductivity
  // with a fixed 10 µm wall, kind 4 resistances, any other kind sigma 0.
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
  // Kind 0 divides the loss by erel, kind 1 takes it as tane, kind 2 as sigma; other kinds keep
  // both at 0.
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
  // Unlike the electric loss, every magnetic kind other than 0 takes the loss as tanm unchanged.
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
  // Defaults kept by kinds other than 1 to 3: infinite sigma and thickness 0.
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
    // Kind 4 overrides any thick-metal direction set above.
    m->SonMetalType = "General";
  }
  // The unit scales every kind; a thickness left at 0 stays 0.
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
    // Field 1 is the keyword and field 5 the layer type; anything thrown while reading or building
    // drops the line, including the division error.
    const std::string keyword = model::GetField(1, line, true);
    // A keyword shorter than three bytes yields a shorter prefix, so "SU" matches nothing.
    const std::string_view prefix = std::string_view(keyword).substr(0, 3);
    const std::string kind = model::GetField(5, line, true);
    if (prefix == "SUB" && keyword != "SUBNAME") {
      // Dielectrics are read with the stack's current FreeSpaceHeight, so it must be set before
      // such lines are parsed.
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
  // Uses the same branches as ParseSLMString, so each note refers to what the parse did with this
  // line.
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

namespace {

// The dielectrics by height, for finding the layers a metal or via sits on in logarithmic time
// instead of a walk over every layer.
class HeightIndex {
 public:
  explicit HeightIndex(const std::vector<std::unique_ptr<TDielectric>>& list) {
    for (size_t i = 0; i < list.size(); ++i) {
      // Layers with a NaN height are left out and are never found; sorting orders by height, then
      // by list position.
      if (!std::isnan(list[i]->slm_zpos)) byHeight_.emplace_back(list[i]->slm_zpos, i);
    }
    std::sort(byHeight_.begin(), byHeight_.end());
  }
  // Positions (below `end`) of the layers at height z, ascending.
  std::vector<size_t> At(double z, size_t end) const {
    std::vector<size_t> found;
    if (std::isnan(z)) return found;
    // Finds the first entry whose height is at least z - 1e-20.
    auto it = std::lower_bound(byHeight_.begin(), byHeight_.end(), std::pair(z - 1e-20, size_t{0}));
    // Heights just below z - 1e-20 may still be within reach when z is large; step back.
    while (it != byHeight_.begin() && SameHeight(std::prev(it)->first, z)) --it;
    // The scan stops past z; the final sort restores list order among heights that differ only
    // within the tolerance.
    for (; it != byHeight_.end() && (it->first <= z || SameHeight(it->first, z)); ++it) {
      if (SameHeight(it->first, z) && it->second < end) found.push_back(it->second);
    }
    std::sort(found.begin(), found.end());
    return found;
  }

 private:
  std::vector<std::pair<double, size_t>> byHeight_;
};

}  // namespace

void SetMomentumLayers(model::Tstak& stak, std::string& errors, model::LoadReport* report) {
  auto& DielectricList = stak.DielectricList;
  auto& MetalList = stak.MetalList;
  auto& ViaList = stak.ViaList;
  if (report) {
    report->lines.dielectrics.resize(DielectricList.size(), 0);
    report->lines.metals.resize(MetalList.size(), 0);
    report->lines.vias.resize(ViaList.size(), 0);
  }
  const int n = stak.DielectricCount();
  const HeightIndex heights(DielectricList);
  if (!ViaList.empty() && n > 0) {
    for (auto& via : ViaList) {
      // A via matches layers whose bottom height equals its own; the last match i gives SonLevel i
      // and SonToLevel i + 1.
      const std::vector<size_t> at = heights.At(via->slm_zpos, static_cast<size_t>(n));
      if (at.empty()) continue;
      const int i = static_cast<int>(at.back());
      via->SonLevel = stak.LayerNumberToString(i);
      via->SonToLevel = stak.LayerNumberToString(i + 1);
    }
  }

  std::string thinList;
  if (!MetalList.empty() && n > 0) {
    for (auto& metal : MetalList) {
      // Positions stop below n - 1, so a metal always has a list layer after its own, which the
      // grow-down step below needs.
      const std::vector<size_t> at = heights.At(metal->slm_zpos, static_cast<size_t>(n - 1));
      if (!at.empty()) metal->SonLevel = stak.LayerNumberToString(static_cast<int>(at.back()));
    }

    // Several metals at one height cannot be thick metals: they become thin ones.
    for (auto& dielectric : DielectricList) dielectric->MetalsOnLevel.clear();
    std::vector<std::vector<size_t>> onLevel(static_cast<size_t>(n));  // metal indices
    for (size_t mi = 0; mi < MetalList.size(); ++mi) {
      TMetal* metal = MetalList[mi].get();
      const int k = stak.LayerStringToNumber(metal->SonLevel);
      // Metals whose level does not convert back to 0..n-1 are left out of the thin-metal check.
      if (k < 0 || k >= n) continue;
      DielectricList[static_cast<size_t>(k)]->MetalsOnLevel.push_back(metal);
      onLevel[static_cast<size_t>(k)].push_back(mi);
    }
    for (const std::vector<size_t>& metals : onLevel) {
      // Example: metals A and B on one level both become Normal, are renamed A_thin and B_thin,
      // and thinList gets "A B ".
      if (metals.size() <= 1) continue;
      for (size_t mi : metals) {
        TMetal* metal = MetalList[mi].get();
        const std::string name = metal->MetalName;
        // As Normal they are passed over by visit below and grow nothing.
        metal->SonMetalType = "Normal";
        thinList += name + " ";
        metal->MetalName += "_thin";
        if (report) {
          report->Note(report->lines.metals[mi], "metal \"" + name +
                                                     "\" shares its level with another metal and "
                                                     "is read as the thin metal \"" +
                                                     metal->MetalName + "\"");
        }
      }
    }

    // Thick metals grow into the layer above or below them. A metal growing down takes a new
    // layer below its level. Such layers wait beside the layer they follow and go in place at
    // the end, and a level set here is kept as the layer whose bottom face it is until then,
    // so no insertion renumbers every level.
    struct Grown {
      std::unique_ptr<TDielectric> layer;
      size_t id;  // in the order grown
      int line;
    };
    // after[k] holds the layers grown after list layer k, in list order.
    std::vector<std::vector<Grown>> after(static_cast<size_t>(n));  // in list order
    size_t grownCount = 0;
    // The last layer each metal was placed on: original k as k, grown g as -(g + 1).
    std::vector<std::pair<size_t, long long>> placed;
    for (size_t mi = 0; mi < MetalList.size(); ++mi) {
      TMetal& metal = *MetalList[mi];
      const int line = report ? report->lines.metals[mi] : 0;
      // On a layer of the list at position k, or on the grown layer after[k][pos - 1]: the
      // layer grown below it goes to after[k][pos], of the material of the layer now there.
      auto visit = [&](size_t k, size_t pos, TDielectric& dielectric, long long level) {
        placed.emplace_back(mi, level);
        if (metal.SonMetalType == "ThickMetalModelUp") {
          // The type change makes later visits of the same metal do nothing, so a metal thickens
          // at most one layer.
          metal.SonMetalType = "ThickMetalModel";
          dielectric.thickness += metal.thickness;
          if (report) {
            report->Note(line, "thick metal \"" + metal.MetalName + "\" grows up: layer \"" +
                                   dielectric.name + "\" above it read " +
                                   model::FloatToGeneral(metal.thickness) + " µm thicker");
          }
        } else if (metal.SonMetalType == "ThickMetalModelDown") {
          auto& grown = after[k];
          const TDielectric& below =
              pos < grown.size() ? *grown[pos].layer : *DielectricList[k + 1];
          auto layer = below.Clone();
          layer->thickness = metal.thickness;
          layer->name += "_TM";
          // Height -1 marks grown layers; a metal whose own height is -1 is placed on them in the
          // walk below.
          layer->slm_zpos = -1.0;
          if (report) {
            report->Note(line, "thick metal \"" + metal.MetalName + "\" grows down: layer \"" +
                                   layer->name + "\" of " + model::FloatToGeneral(metal.thickness) +
                                   " µm inserted below it");
          }
          grown.insert(grown.begin() + static_cast<std::ptrdiff_t>(pos),
                       Grown{std::move(layer), grownCount, line});
          // The metal's recorded level becomes the grown layer instead of the one it was visited
          // on.
          placed.back().second = -static_cast<long long>(++grownCount);
          metal.SonMetalType = "ThickMetalModel";
        }
      };
      const std::vector<size_t> at = heights.At(metal.slm_zpos, static_cast<size_t>(n - 1));
      if (!SameHeight(metal.slm_zpos, -1.0)) {
        // A metal at an ordinary height is visited on every matching list layer; grown layers are
        // never in the height index.
        for (size_t k : at) visit(k, 0, *DielectricList[k], static_cast<long long>(k));
        continue;
      }
      // Grown layers lie at height -1: a metal there is on them too, in the order of the list.
      size_t next = 0;
      // List layer k comes first, then the layers grown after it, matching their final order.
      for (size_t k = 0; k + 1 < static_cast<size_t>(n); ++k) {
        if (next < at.size() && at[next] == k) {
          ++next;
          visit(k, 0, *DielectricList[k], static_cast<long long>(k));
        }
        for (size_t pos = 0; pos < after[k].size(); ++pos) {
          const size_t before = after[k].size();
          visit(k, pos + 1, *after[k][pos].layer, -static_cast<long long>(after[k][pos].id + 1));
          if (after[k].size() > before) ++pos;  // the layer grown here is where it stays
        }
      }
    }

    // The grown layers go in place; then every level gets its final number.
    if (grownCount > 0) {
      // position maps each list layer to its new index; grownPosition maps each grown id to its
      // new index.
      std::vector<int> position(static_cast<size_t>(n));
      std::vector<int> grownPosition(grownCount);
      std::vector<std::unique_ptr<TDielectric>> list;
      std::vector<int> lines;
      // Each list layer is followed by its grown layers, and the report lines are rebuilt in the
      // same order.
      for (size_t k = 0; k < static_cast<size_t>(n); ++k) {
        position[k] = static_cast<int>(list.size());
        if (report) lines.push_back(report->lines.dielectrics[k]);
        list.push_back(std::move(DielectricList[k]));
        for (Grown& g : after[k]) {
          grownPosition[g.id] = static_cast<int>(list.size());
          if (report) lines.push_back(g.line);
          list.push_back(std::move(g.layer));
        }
      }
      DielectricList = std::move(list);
      if (report) report->lines.dielectrics = std::move(lines);
      // As the inserts would have moved them: a level names the bottom face of a layer and
      // stays with it; "GND", "TOP" and texts that are no number stay; one past the last
      // layer moves down by the layers grown.
      const long long grownTotal = static_cast<long long>(grownCount);
      auto renumber = [&](std::string& level) {
        if (level.empty() || level == "GND" || level == "TOP") return;
        int k = 0;
        try {
          k = model::StrToIntChecked(level);
        } catch (const model::ECannotConvert&) {
          return;
        }
        if (k < 0) return;
        // Example: one layer grown after layer 0 with n = 3: level 2 names position[2] = 3, level
        // 3 (one past the end) becomes 4, and the clamp keeps the sum inside int.
        level = k < n ? stak.LayerNumberToString(position[static_cast<size_t>(k)])
                      : std::to_string(
                            std::min<long long>(k + grownTotal, std::numeric_limits<int>::max()));
      };
      for (auto& metal : MetalList) renumber(metal->SonLevel);
      for (auto& via : ViaList) {
        renumber(via->SonLevel);
        renumber(via->SonToLevel);
      }
      // Entries are applied in order, so a metal's last placement decides its level, replacing the
      // value renumber gave it.
      for (const auto& [mi, level] : placed) {
        MetalList[mi]->SonLevel =
            stak.LayerNumberToString(level >= 0 ? position[static_cast<size_t>(level)]
                                                : grownPosition[static_cast<size_t>(-level - 1)]);
      }
    } else {
      for (const auto& [mi, level] : placed) {
        // With no growth, list positions are already the final ones.
        MetalList[mi]->SonLevel = stak.LayerNumberToString(static_cast<int>(level));
      }
    }
  }

  if (report) {
    for (size_t i = 0; i < MetalList.size(); ++i) {
      const TMetal& metal = *MetalList[i];
      // Entries without a report line are not noted.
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

  // Empty when no metal was made thin.
  errors = thinList.empty()
               ? std::string()
               : "The following metals layers have been set to thin metal: " + thinList;
}

}  // namespace interchange
