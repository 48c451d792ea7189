// Line parsers of the Sonnet project reader: one line into one object, and the placing of
// metal and via types on the levels their polygons use.
#include "interchange/son_parser.h"

#include <exception>
#include <initializer_list>

#include "model/stak_read_notes.h"

namespace interchange {

using model::GetFloatField;
using model::GetIntField;
using model::GetTextField;
using model::TDielectric;
using model::TMetal;
using model::TVia;

namespace {

// Micrometres per project length unit; false for a unit that is not known.
bool FindLengthUnit(std::string_view unit, double& factor) {
  struct Unit {
    std::string_view text;
    double factor;
  };
  // Lookup is an exact, case-sensitive match against seven upper-case units; for example "MM"
  // gives 1000, so a thickness of 2 becomes 2000 micrometres once multiplied by the scale factor.
  static constexpr Unit kUnits[] = {{"MIL", 25.4},   {"UM", 1.0},     {"MM", 1000.0},
                                    {"CM", 10000.0}, {"IN", 25400.0}, {"M", 1000000.0},
                                    {"NM", 0.001}};
  // `factor` is written only on a match, so on a miss the caller's value is left unchanged.
  for (const Unit& u : kUnits) {
    if (u.text == unit) {
      factor = u.factor;
      return true;
    }
  }
  return false;
}

// An unknown unit counts as micrometres.
double SonLengthUnitFactor(std::string_view unit) {
  double factor = 1.0;
  // Both a miss and a hit on "UM" yield 1.0, so the caller cannot tell an unknown unit from
  // micrometres; NoteSONString uses FindLengthUnit directly to report the difference.
  return FindLengthUnit(unit, factor) ? factor : 1.0;
}

// The model's name of a Sonnet metal-type keyword; empty when the keyword is unknown.
// "RES" is what our own export writes, so it must read back as a resistor too.
std::string SonMetalTypeOf(std::string_view keyword) {
  // "ARR" and "RUF" have names here, but the metal reader blanks "ARR" and the via reader blanks
  // "RUF", so each keeps a name only where it is read.
  if (keyword == "NOR") return "Normal";
  if (keyword == "TMM") return "ThickMetalModel";
  if (keyword == "RESISTOR" || keyword == "RES") return "Resistor";
  if (keyword == "NAT") return "Rdc/Rrf";
  if (keyword == "SUP") return "General";
  if (keyword == "RUF") return "RoughMetal";
  if (keyword == "SEN") return "SenseMetal";
  if (keyword == "SFC") return "Surface";
  if (keyword == "ARR") return "Array";
  return {};
}

// A substring test, so a name such as "MYVIA2" counts as containing "VIA".
bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// `index` is the field position given to GetTextField, `name` is the label in the note, and
// `integer` is handed on as NoteNumberField's last argument.
struct SonField {
  int index;
  const char* name;
  bool integer = false;
};

// Each listed field's raw text goes to NoteNumberField in list order; nothing is parsed or stored
// here.
void NoteFields(model::LoadReport& report, int lineNo, std::string_view what, std::string_view line,
                std::initializer_list<SonField> fields) {
  for (const SonField& f : fields) {
    model::NoteNumberField(report, lineNo, what, f.name, GetTextField(f.index, line), f.integer);
  }
}

// The values after the type of a metal-type line read as a metal or a via, as the
// constructors read them. Returns whether one of them is a length.
bool NoteTypeValues(std::string_view line, bool via, int lineNo, model::LoadReport& report) {
  auto note = [&](std::initializer_list<SonField> fields) {
    NoteFields(report, lineNo, "MET", line, fields);
  };
  const std::string type = GetTextField(4, line);
  // A TMM via is read like NOR, with three values and no sheet count, because the via reader
  // ignores field 8 for TMM.
  if (type == "NOR" || (type == "TMM" && via)) {
    note({{5, "conductivity"}, {6, "current ratio"}, {7, "thickness"}});
    return true;
  }
  if (type == "TMM") {
    note({{5, "conductivity"}, {6, "current ratio"}, {7, "thickness"}, {8, "sheet count", true}});
    return true;
  }
  // The types from here through ARR carry no length, so they fall through to the final false.
  if (type == "RESISTOR" || type == "RES") {
    note({{5, "Rdc"}});
  } else if (type == "NAT") {
    note({{5, "Rdc"}, {6, "Rrf"}});
  } else if (type == "SUP") {
    note({{5, "Rdc"}, {6, "Rrf"}, {7, "Xdc"}, {8, "Ls"}});
  } else if (type == "SEN") {
    note({{5, "Xdc"}});
  } else if (type == "SFC") {
    note({{5, "Rdc"}, {6, "Rrf"}, {7, "Xdc"}});
  } else if (type == "RUF" && !via) {
    note({{6, "conductivity"},
          {7, "thickness"},
          {8, "top roughness"},
          {9, "bottom roughness"},
          {10, "current ratio"}});
    return true;
  } else if (type == "VOL" && via) {
    note({{5, "conductivity"}});
    if (Contains(model::UpperStr(GetTextField(6, line)), "SOLID")) return false;
    note({{6, "wall thickness"}});
    return true;
  } else if (type == "ARR" && via) {
    note({{5, "conductivity"}, {6, "fill factor"}});
  } else if (type.empty()) {
    report.Note(lineNo, "MET metal type is missing, its values ignored", model::Severity::Warning);
  } else if (type == "RUF") {
    report.Note(lineNo, "metal type RUF cannot be a via, its values ignored",
                model::Severity::Warning);
  } else {
    report.Note(lineNo, "unknown metal type " + type + ", its values ignored",
                model::Severity::Warning);
  }
  return false;
}

// A box cover other than free space or the lossless metal is a material the stack-up drops.
void NoteCover(std::string_view keyword, std::string_view line, int lineNo,
               model::LoadReport& report) {
  const std::string type = GetTextField(4, line);
  // A free-space cover, or a SUP cover whose four values are all zero, is taken as lossless and
  // raises no note.
  if (type == "FREESPACE") return;
  if (type == "SUP" && GetFloatField(5, line) == 0 && GetFloatField(6, line) == 0 &&
      GetFloatField(7, line) == 0 && GetFloatField(8, line) == 0) {
    return;
  }
  // Only TMET and BMET lines reach here, so any keyword other than TMET is reported as the bottom
  // cover.
  report.Note(lineNo, std::string(keyword == "TMET" ? "top" : "bottom") + " cover metal \"" +
                          GetTextField(2, line) + "\" (" + type +
                          ") is not taken: a stack-up has no box covers");
}

}  // namespace

bool IsViaLine(std::string_view name, std::string_view type) {
  // The name is upper-cased but the type is not, so "via1" is a via while a lower-case "vol" type
  // is not.
  return Contains(model::UpperStr(name), "VIA") || Contains(type, "VOL") || Contains(type, "SFC") ||
         Contains(type, "ARR");
}

template <>
std::unique_ptr<TDielectric> CreateFromSONString<TDielectric>(std::string_view line,
                                                              double sonScaleFactor) {
  auto d = std::make_unique<TDielectric>();
  // Only the thickness is a length and is scaled; for example 10 with unit MIL gives 254
  // micrometres. Field 8 is not read.
  d->thickness = GetFloatField(2, line) * sonScaleFactor;
  d->erel = GetFloatField(3, line);
  d->mrel = GetFloatField(4, line);
  d->tane = GetFloatField(5, line);
  d->tanm = GetFloatField(6, line);
  d->sigma = GetFloatField(7, line);
  d->name = GetTextField(9, line);
  return d;
}

template <>
std::unique_ptr<TMetal> CreateFromSONString<TMetal>(std::string_view line, int theIndex,
                                                    double sonScaleFactor) {
  auto m = std::make_unique<TMetal>();
  // These three start at zero so that types which do not set them leave zero; the other values
  // keep whatever TMetal gives them.
  m->sigma = 0;
  m->thickness = 0;
  m->numSheets = 0;
  m->son_index = theIndex;
  m->MetalName = GetTextField(2, line);
  m->color = GetIntField(3, line);
  const std::string type = GetTextField(4, line);
  // An unknown type also gets an empty name and no values, so such a metal keeps only its name,
  // colour and index.
  m->SonMetalType = type == "ARR" ? "" : SonMetalTypeOf(type);
  if (type == "NOR" || type == "TMM") {
    m->sigma = GetFloatField(5, line);
    m->currentRatio = GetFloatField(6, line);
    m->thickness = GetFloatField(7, line) * sonScaleFactor;
    if (type == "TMM") m->numSheets = GetIntField(8, line);
  } else if (type == "RESISTOR" || type == "RES") {
    m->Rdc = GetFloatField(5, line);
  } else if (type == "NAT") {
    m->Rdc = GetFloatField(5, line);
    m->Rrf = GetFloatField(6, line);
  } else if (type == "SUP") {
    m->Rdc = GetFloatField(5, line);
    m->Rrf = GetFloatField(6, line);
    m->Xdc = GetFloatField(7, line);
    m->Ls = GetFloatField(8, line);
  } else if (type == "RUF") {
    m->crossSection = GetTextField(5, line);
    m->sigma = GetFloatField(6, line);
    m->thickness = GetFloatField(7, line) * sonScaleFactor;
    m->topRough = GetFloatField(8, line);
    m->botRough = GetFloatField(9, line);
    m->currentRatio = GetFloatField(10, line);
  } else if (type == "SEN") {
    m->Xdc = GetFloatField(5, line);
  } else if (type == "SFC") {
    m->Rdc = GetFloatField(5, line);
    m->Rrf = GetFloatField(6, line);
    m->Xdc = GetFloatField(7, line);
  }
  return m;
}

template <>
std::unique_ptr<TVia> CreateFromSONString<TVia>(std::string_view line, int theIndex,
                                                double sonScaleFactor) {
  auto v = std::make_unique<TVia>();
  v->sigma = 0;
  v->thickness = 0;
  v->fillfactor = 0;
  v->voltype.clear();
  v->son_index = theIndex;
  v->MetalName = GetTextField(2, line);
  v->color = GetIntField(3, line);
  const std::string type = GetTextField(4, line);
  // A RUF via gets an empty type name and no branch reads its values, so it keeps only its name,
  // colour and index.
  v->SonMetalType = type == "RUF" ? "" : SonMetalTypeOf(type);
  if (type == "NOR" || type == "TMM") {
    v->sigma = GetFloatField(5, line);
    v->currentRatio = GetFloatField(6, line);
    v->thickness = GetFloatField(7, line) * sonScaleFactor;
  } else if (type == "RESISTOR" || type == "RES") {
    v->Rdc = GetFloatField(5, line);
  } else if (type == "NAT") {
    v->Rdc = GetFloatField(5, line);
    v->Rrf = GetFloatField(6, line);
  } else if (type == "SUP") {
    v->Rdc = GetFloatField(5, line);
    v->Rrf = GetFloatField(6, line);
    v->Xdc = GetFloatField(7, line);
    v->Ls = GetFloatField(8, line);
  } else if (type == "SEN") {
    v->Xdc = GetFloatField(5, line);
  } else if (type == "SFC") {
    v->Rdc = GetFloatField(5, line);
    v->Rrf = GetFloatField(6, line);
    v->Xdc = GetFloatField(7, line);
  } else if (type == "VOL") {
    v->sigma = GetFloatField(5, line);
    // A solid volume keeps thickness 0; a hollow one becomes a Normal via whose thickness is the
    // wall, for example field 6 = 2 under UM gives 2.
    if (Contains(model::UpperStr(GetTextField(6, line)), "SOLID")) {
      v->SonMetalType = "Volume";
      v->voltype = "Solid";
    } else {
      // A hollow volume: its wall thickness makes it a plain via of that wall.
      v->SonMetalType = "Normal";
      v->thickness = GetFloatField(6, line) * sonScaleFactor;
    }
  } else if (type == "ARR") {
    v->sigma = GetFloatField(5, line);
    v->fillfactor = GetFloatField(6, line);
  }
  return v;
}

void ParseSONString(model::Tstak& stak, SonImportState& state, std::string_view line) {
  try {
    const std::string keyword = model::GetField(1, line, true);
    if (keyword == "MET") {
      // The index advances before any field is read, so every MET line uses one up even if it
      // later throws: the first is 0, the next 1.
      const int index = ++state.son_metal_index;
      const std::string name = model::GetField(2, line, true);
      const std::string type = model::GetField(4, line, true);
      if (IsViaLine(name, type)) {
        stak.ViaList.push_back(CreateFromSONString<TVia>(line, index, state.sonScaleFactor));
      } else {
        // The factor in effect when a line is read is the one applied, so lines before an LNG line
        // stay at the default of 1.0.
        stak.MetalList.push_back(CreateFromSONString<TMetal>(line, index, state.sonScaleFactor));
      }
    } else if (keyword == "DIEL") {
      stak.DielectricList.push_back(CreateFromSONString<TDielectric>(line, state.sonScaleFactor));
    } else if (keyword == "LNG") {
      // An unknown or missing unit resets the factor to 1.0 instead of keeping an earlier one.
      state.sonScaleFactor = SonLengthUnitFactor(model::GetField(2, line, true));
    }
  } catch (const std::exception&) {
    // A line that cannot be read adds nothing; the import goes on.
  }
}

void NoteSONString(SonNoteState& state, std::string_view line, int lineNo,
                   model::LoadReport& report) {
  // Unlike ParseSONString, nothing here catches, so an exception from the field readers reaches
  // the caller.
  const std::string keyword = model::GetField(1, line, true);
  bool readsLength = false;
  if (keyword == "MET") {
    // Field 3, the pattern, is noted as an integer, in line with the GetIntField read of the
    // colour.
    NoteFields(report, lineNo, "MET", line, {{3, "pattern", true}});
    const bool via = IsViaLine(model::GetField(2, line, true), model::GetField(4, line, true));
    readsLength = NoteTypeValues(line, via, lineNo, report);
  } else if (keyword == "DIEL") {
    NoteFields(report, lineNo, "dielectric layer", line,
               {{2, "thickness"},
                {3, "permittivity"},
                {4, "permeability"},
                {5, "dielectric loss tangent"},
                {6, "magnetic loss tangent"},
                {7, "conductivity"}});
    // Field 10 equal to "A" marks an anisotropic layer; only the isotropic values in fields 2 to 7
    // are taken.
    if (GetTextField(10, line) == "A") {
      report.Note(lineNo,
                  "dielectric layer \"" + GetTextField(9, line) +
                      "\" is anisotropic: the values after \"A\" are not taken",
                  model::Severity::Warning);
    }
    readsLength = true;
  } else if (keyword == "LNG") {
    // This is set even when the unit is missing or unknown, so later lengths are not flagged again
    // by the check below.
    state.unitGiven = true;
    const std::string unit = model::GetField(2, line, true);
    double factor = 1.0;
    if (unit.empty()) {
      report.Note(lineNo, "length unit is missing, lengths read as micrometres",
                  model::Severity::Warning);
    } else if (!FindLengthUnit(unit, factor)) {
      report.Note(lineNo, "unknown length unit " + unit + ", lengths read as micrometres",
                  model::Severity::Warning);
    }
  } else if (keyword == "TMET" || keyword == "BMET") {
    NoteCover(keyword, line, lineNo, report);
  }
  // At most one such note per read, on the first length-bearing line that comes before any LNG
  // line.
  if (readsLength && !state.unitGiven && !state.assumedUnitNoted) {
    state.assumedUnitNoted = true;
    report.Note(lineNo, "no length unit (LNG) before this line, lengths read as micrometres");
  }
}

void SonPlacementIndex::Update(const model::Tstak& stak) {
  // Indexing is incremental. Entries appended since the last call are picked up here, which
  // assumes the lists only grow and never reorder.
  for (; metalsSeen_ < stak.MetalList.size(); ++metalsSeen_) {
    const TMetal& metal = *stak.MetalList[metalsSeen_];
    // On first sight both the first and the last position are this one; a later entry with the
    // same index moves only the last.
    auto [it, added] = metals_.try_emplace(metal.son_index, metalsSeen_, metalsSeen_);
    if (!added) it->second.second = metalsSeen_;
    // An entry that already has a level is recorded as placed, including clones and lossless
    // entries appended by MapMetal.
    if (!metal.SonLevel.empty()) AddMetalPlace(metal.son_index, metal.SonLevel);
  }
  for (; viasSeen_ < stak.ViaList.size(); ++viasSeen_) {
    const TVia& via = *stak.ViaList[viasSeen_];
    // Only the first position of each via index is kept; later clones are recorded only through
    // their places.
    vias_.try_emplace(via.son_index, viasSeen_);
    if (!via.SonLevel.empty()) AddViaPlace(via.son_index, via.SonLevel, via.SonToLevel);
  }
}

long long SonPlacementIndex::FirstMetal(int SonIndex) const {
  const auto it = metals_.find(SonIndex);
  // The result is long long so that one value can hold both a size_t position and -1.
  return it == metals_.end() ? -1 : static_cast<long long>(it->second.first);
}

long long SonPlacementIndex::LastMetal(int SonIndex) const {
  const auto it = metals_.find(SonIndex);
  return it == metals_.end() ? -1 : static_cast<long long>(it->second.second);
}

long long SonPlacementIndex::FirstVia(int SonIndex) const {
  const auto it = vias_.find(SonIndex);
  return it == vias_.end() ? -1 : static_cast<long long>(it->second);
}

const std::string& SonPlacementIndex::Key(int SonIndex, std::string_view a, std::string_view b) {
  // The index, then the levels with their lengths, so no two triples share a key.
  key_.assign(reinterpret_cast<const char*>(&SonIndex), sizeof SonIndex);
  // The length prefix on `a` keeps ("AB","C") apart from ("A","BC"). The result refers to key_,
  // which the next Key call overwrites.
  const size_t lengthA = a.size();
  key_.append(reinterpret_cast<const char*>(&lengthA), sizeof lengthA);
  key_.append(a);
  key_.append(b);
  return key_;
}

bool SonPlacementIndex::MetalPlaced(int SonIndex, std::string_view SonLevel) {
  // Not const, because Key writes into key_.
  return metalPlaces_.count(Key(SonIndex, SonLevel)) > 0;
}

bool SonPlacementIndex::ViaPlaced(int SonIndex, std::string_view SonLevel,
                                  std::string_view SonToLevel) {
  return viaPlaces_.count(Key(SonIndex, SonLevel, SonToLevel)) > 0;
}

void SonPlacementIndex::AddMetalPlace(int SonIndex, std::string_view SonLevel) {
  metalPlaces_.insert(Key(SonIndex, SonLevel));
}

void SonPlacementIndex::AddViaPlace(int SonIndex, std::string_view SonLevel,
                                    std::string_view SonToLevel) {
  viaPlaces_.insert(Key(SonIndex, SonLevel, SonToLevel));
}

void MapMetal(model::Tstak& stak, int SonIndex, std::string_view SonLevel,
              SonPlacementIndex* index) {
  auto& MetalList = stak.MetalList;
  // With no metals nothing is placed, not even a lossless metal for index -1.
  if (MetalList.empty()) return;
  // Without a caller's index, a fresh one is built from the whole lists on each call.
  SonPlacementIndex own;
  SonPlacementIndex& known = index ? *index : own;
  known.Update(stak);
  // The index holds placed entries; an empty level also matches an entry not yet placed.
  if (SonLevel.empty()) {
    for (const auto& metal : MetalList) {
      if (metal->son_index == SonIndex && metal->SonLevel.empty()) return;
    }
  }
  if (known.MetalPlaced(SonIndex, SonLevel)) return;
  // For index -1, each new level gets a new entry from TMetal::CreateLossLess named with "_" plus
  // the level; the next Update records it.
  if (SonIndex == -1) {
    auto lossless = TMetal::CreateLossLess();
    lossless->MetalName += "_" + std::string(SonLevel);
    lossless->SonLevel = SonLevel;
    MetalList.push_back(std::move(lossless));
    return;
  }
  const long long first = known.FirstMetal(SonIndex);
  // An index that no MET line defined places nothing.
  if (first < 0) return;
  TMetal& metal = *MetalList[static_cast<size_t>(first)];
  // The first unplaced entry takes the level in place. It is registered by hand because Update has
  // already passed it.
  if (metal.SonLevel.empty()) {
    metal.SonLevel = SonLevel;
    known.AddMetalPlace(SonIndex, SonLevel);
  } else {
    // For example, "Cu" already on level "0" and placed on "1" gives a clone named "Cu_1" on level
    // "1".
    auto copy = metal.Clone();
    copy->MetalName.append(1, '_').append(SonLevel);
    copy->SonLevel = SonLevel;
    MetalList.push_back(std::move(copy));
  }
}

void MapVia(model::Tstak& stak, int SonIndex, std::string_view SonLevel,
            std::string_view SonToLevel, SonPlacementIndex* index) {
  auto& ViaList = stak.ViaList;
  SonPlacementIndex own;
  SonPlacementIndex& known = index ? *index : own;
  known.Update(stak);
  // Here a match also needs the same to-level, unlike MapMetal's check.
  if (SonLevel.empty()) {
    for (const auto& via : ViaList) {
      if (via->son_index == SonIndex && via->SonLevel.empty() && via->SonToLevel == SonToLevel)
        return;
    }
  }
  if (known.ViaPlaced(SonIndex, SonLevel, SonToLevel)) return;
  auto place = [&](std::unique_ptr<TVia> via, bool rename) {
    // Only the from-level is appended to the name, and every call below passes true.
    if (rename) via->MetalName += "_" + std::string(SonLevel);
    via->SonLevel = SonLevel;
    via->SonToLevel = SonToLevel;
    ViaList.push_back(std::move(via));
  };
  if (SonIndex == -1) {
    place(TVia::CreateLossLess(), true);
    return;
  }
  if (const long long first = known.FirstVia(SonIndex); first >= 0) {
    TVia& via = *ViaList[static_cast<size_t>(first)];
    if (via.SonLevel.empty()) {
      via.SonLevel = SonLevel;
      via.SonToLevel = SonToLevel;
      known.AddViaPlace(SonIndex, SonLevel, SonToLevel);
    } else {
      // The first via keeps its own name while each further level gets a renamed clone, found as
      // placed by the next Update.
      place(via.Clone(), true);
    }
    return;
  }
  // A planar metal type used by a via polygon: the via takes that metal's material.
  if (const long long last = known.LastMetal(SonIndex); last >= 0) {
    const TMetal& metal = *stak.MetalList[static_cast<size_t>(last)];
    // Only the name, conductivity, thickness and type are copied; the remaining values come from
    // CreateFromScratch. With neither a via nor a metal for the index, nothing is added.
    auto via = TVia::CreateFromScratch();
    via->MetalName = metal.MetalName;
    via->sigma = metal.sigma;
    via->thickness = metal.thickness;
    via->SonMetalType = metal.SonMetalType;
    via->son_index = SonIndex;
    place(std::move(via), true);
  }
}

}  // namespace interchange
