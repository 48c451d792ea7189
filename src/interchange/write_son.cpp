/*
 * Turns a stack-up into the text of a Sonnet project and of two layer-mapping files, appended line
 * by line to a TextLines the caller owns. WriteSon writes a fixed header and control block. It
 * then writes one metal-type line per metal and per via, built by MetalLine and ViaLine, followed
 * by the box line and one line per dielectric. Entries the builders refuse are named, with the
 * reason from SonLeftOutReason, in the returned note. SonMetalTypeLine and SonViaTypeLine reuse
 * the same builders with a caller-given length unit, and WriteLay and WriteLyr write one mapping
 * line per metal, then per via.
 */
#include "interchange/write_son.h"

#include <cmath>
#include <optional>
#include <vector>

#include "model/stak_names.h"

namespace interchange {

namespace {

using model::FloatToGeneral;

// A conductivity as the project spells it: "INF" only above 1e19.
std::string SonSigma(double sigma) {
  return model::ExceedsInfLimit(sigma) ? "INF" : FloatToGeneral(sigma);
}

// Builds "MET "name" color" followed by the type keyword and its values.
class MetLine {
 public:
  // The name is passed through QuotedFieldText and wrapped in quotes, and the colour index follows
  // as a decimal integer, so every later value starts at the fourth field.
  MetLine(const std::string& name, int color) {
    line_ = "MET \"" + model::QuotedFieldText(name) + "\" " + std::to_string(color);
  }
  // Each value is appended after one blank and the builder is returned, so a whole type line is
  // written as a chain such as word("NOR").sigma(s).number(r).number(t).
  MetLine& word(std::string_view text) {
    line_ += ' ';
    line_ += text;
    return *this;
  }
  // number and sigma differ only in that sigma may write "INF"; in this file only conductivities
  // go through sigma.
  MetLine& number(double value) { return word(FloatToGeneral(value)); }
  MetLine& sigma(double value) { return word(SonSigma(value)); }
  const std::string& str() const { return line_; }

 private:
  std::string line_;
};

bool HasBlank(std::string_view text) {
  return text.find_first_of(" \t") != std::string_view::npos;
}

bool IsOneWord(std::string_view text) {
  return !text.empty() && !HasBlank(text);
}

// Lengths go in a project unit of `unit` micrometres.
std::optional<MetLine> MetalLine(const model::TMetal& m, int version, double unit) {
  // The keyword is chosen by exact match on SonMetalType. An unknown or empty type gives nullopt,
  // as do a RoughMetal at version 12 and a resistor film with no finite sheet resistance.
  MetLine line(m.MetalName, m.color);
  const std::string& type = m.SonMetalType;
  // Only thickness is scaled by unit; roughness, ratios and resistances are written as stored. For
  // example, thickness 3 with unit 0.5 writes 6.
  const double thickness = m.thickness / unit;
  if (type == "Normal")
    return line.word("NOR").sigma(m.sigma).number(m.currentRatio).number(thickness);
  if (type == "ThickMetalModel") {
    return line.word("TMM").sigma(m.sigma).number(m.currentRatio).number(thickness).word("2");
  }
  // A resistor's film may be given by conductivity and thickness: the project takes the sheet
  // resistance those make. One that conducts nothing has no value to write.
  const double rdc = model::SheetResistance(m);
  // isfinite rejects both infinite and NaN sheet resistances, for either resistor type.
  // SonLeftOutReason repeats this test so the note explains the refusal.
  if ((type == "Resistor" || type == "Rdc/Rrf") && !std::isfinite(rdc)) return std::nullopt;
  if (type == "Resistor") return line.word("RES").number(rdc);
  if (type == "Rdc/Rrf") return line.word("NAT").number(rdc).number(m.Rrf);
  if (type == "SenseMetal") return line.word("SEN").number(m.Xdc);
  // At version 12 a RoughMetal falls through to the final nullopt, and SonLeftOutReason then
  // reports just "RoughMetal".
  if (type == "RoughMetal" && version > 12) {
    // The keyword is one field: an empty or blank-holding one would move every later value.
    if (!IsOneWord(m.crossSection)) return std::nullopt;
    return line.word("RUF")
        .word(m.crossSection)
        .sigma(m.sigma)
        .number(thickness)
        .number(m.topRough)
        .number(m.botRough)
        .number(m.currentRatio);
  }
  return std::nullopt;
}

// Unlike MetalLine, the version decides first. At version 12 every via becomes a NOR line,
// whatever its type. From 13 on, Normal and ThickMetalModel become plain VOL lines, Volume adds
// SOLID only when voltype is exactly "Solid", and Array writes its fill factor with no thickness.
std::optional<MetLine> ViaLine(const model::TVia& v, int version, double unit) {
  MetLine line(v.MetalName, v.color);
  const double thickness = v.thickness / unit;
  // Version 12 has no volume vias: every via goes as a planar metal.
  if (version == 12)
    return line.word("NOR").sigma(v.sigma).number(v.currentRatio).number(thickness);
  const std::string& type = v.SonMetalType;
  if (type == "Normal" || type == "ThickMetalModel") {
    return line.word("VOL").sigma(v.sigma).number(thickness);
  }
  if (type == "Volume") {
    if (v.voltype == "Solid")
      return line.word("VOL").sigma(v.sigma).word("SOLID").number(thickness);
    return line.word("VOL").sigma(v.sigma).number(thickness);
  }
  if (type == "Array") return line.word("ARR").sigma(v.sigma).number(v.fillfactor);
  // Any other type, including an empty one, is left out; SonLeftOutReason for a via then gives the
  // type or "no type".
  return std::nullopt;
}

// A preference text as a number; empty text and "INF" are no numbers here.
std::optional<double> SettingValue(const std::string& text) {
  // Upper-casing makes "inf" and "Inf" refusals too. A text that StrToFloatInf cannot convert, or
  // turns non-finite, is refused as well, so callers only ever receive finite values.
  if (text.empty() || model::UpperStr(text) == "INF") return std::nullopt;
  try {
    double value = model::StrToFloatInf(text);
    if (!std::isfinite(value)) return std::nullopt;
    return value;
  } catch (const model::ECannotConvert&) {
    return std::nullopt;
  }
}

// Fields of the layer maps: no name may end its field early and shift the ones after it.
std::string Quoted(std::string_view text) {
  return "\"" + model::QuotedFieldText(text) + "\"";
}
std::string Bare(std::string_view text) {
  return model::BareFieldText(text);
}

// If any of the four settings is missing or not a finite number, the whole box uses the fixed
// fallback instead of mixing given and default values. Otherwise the first two values are cell
// count times cell size and the next two are twice the cell counts.
std::string BoxLine(const model::Tstak& stak, const SonCellSettings& cells) {
  std::string line = "BOX " + std::to_string(stak.DielectricCount() - 1);
  auto cx = SettingValue(cells.CellSizeX), cy = SettingValue(cells.CellSizeY);
  auto nx = SettingValue(cells.NumCellsX), ny = SettingValue(cells.NumCellsY);
  if (!cx || !cy || !nx || !ny) return line + " 256 256 512 512 20 0";
  // For example, cx=0.5 and nx=400 give 200 and 800. The defaults cx=1 and nx=256 give 256 and
  // 512, the same values as the fallback.
  for (double value : {*nx * *cx, *ny * *cy, *nx * 2, *ny * 2}) line += ' ' + FloatToGeneral(value);
  return line + " 20 0";
}

}  // namespace

// Mirrors the refusals of MetalLine in the same order, so the reason matches why no line was
// written. For a RoughMetal refused above version 12, the cross-section is either empty or holds a
// blank, and the two messages cover those two cases.
std::string SonLeftOutReason(const model::TMetal& m, int version) {
  const std::string& type = m.SonMetalType;
  const std::string& crossSection = m.crossSection;
  if ((type == "Resistor" || type == "Rdc/Rrf") && !std::isfinite(model::SheetResistance(m))) {
    return type + " without a finite sheet resistance";
  }
  if (type == "RoughMetal" && version > 12) {
    if (crossSection.empty()) return "RoughMetal without cross-section";
    return "RoughMetal, cross-section \"" + crossSection + "\" is not one word";
  }
  return type.empty() ? std::string("no type") : type;
}

std::string SonLeftOutReason(const model::TVia& v) {
  return v.SonMetalType.empty() ? std::string("no type") : v.SonMetalType;
}

std::optional<std::string> SonMetalTypeLine(const model::TMetal& metal, int version,
                                            double micronsPerUnit) {
  if (auto line = MetalLine(metal, version, micronsPerUnit)) return line->str();
  return std::nullopt;
}

std::optional<std::string> SonViaTypeLine(const model::TVia& via, int version,
                                          double micronsPerUnit) {
  if (auto line = ViaLine(via, version, micronsPerUnit)) return line->str();
  return std::nullopt;
}

std::string WriteSon(const model::Tstak& stak, model::TextLines& lines, int version,
                     const SonCellSettings& cells) {
  // Clearing first means a reused TextLines holds only this project.
  lines.clear();
  std::string leftOut;
  // Names are joined with ", " in list order, metals before vias, for example "M1 (no type), R1
  // (Resistor without a finite sheet resistance)".
  auto note = [&](const std::string& name, const std::string& reason) {
    leftOut += leftOut.empty() ? "" : ", ";
    leftOut += name + " (" + reason + ")";
  };
  // Only version 12 selects the 12.52 header; every other value gets 13.52. This matches the
  // builders, which test only for 12 or above 12.
  if (version == 12) {
    lines.append("FTYP SONPROJ 4 ! Sonnet Project File");
    lines.append("VER 12.52");
  } else {
    lines.append("FTYP SONPROJ 10 ! Sonnet Project File");
    lines.append("VER 13.52");
  }
  for (const char* fixed :
       {"HEADER",       "END HEADER", "DIM",         "FREQ GHZ",   "IND NH",  "LNG UM",
        "ANG DEG",      "CON /OH",    "CAP PF",      "RES OH",     "END DIM", "FREQ",
        "END FREQ",     "CONTROL",    "STD",         "OPTIONS -d", "SPEED 0", "CACHE_ABS 1",
        "TARG_ABS 300", "Q_ACC Y",    "END CONTROL", "GEO"}) {
    lines.append(fixed);
  }
  lines.append("TMET \"Free Space\" 0 FREESPACE 376.7303136 0 0 0");
  lines.append("BMET \"Lossless\" 0 SUP 0 0 0 0");
  // The DIM block sets lengths to micrometres (LNG UM), so the builders get unit 1.0 and
  // thicknesses are written as stored.
  for (const auto& metal : stak.MetalList) {
    if (auto line = MetalLine(*metal, version, 1.0)) {
      lines.append(line->str());
    } else {
      note(metal->MetalName, SonLeftOutReason(*metal, version));
    }
  }
  for (const auto& via : stak.ViaList) {
    if (auto line = ViaLine(*via, version, 1.0)) {
      lines.append(line->str());
    } else {
      note(via->MetalName, SonLeftOutReason(*via));
    }
  }
  // The box line goes after every metal-type line and before the dielectric lines.
  lines.append(BoxLine(stak, cells));
  for (const auto& d : stak.DielectricList) {
    std::string line;
    // The six values are written in this fixed order, each through FloatToGeneral, and then
    // followed by " 2 " and the name.
    for (double value : {d->thickness, d->erel, d->mrel, d->tane, d->tanm, d->sigma}) {
      if (!line.empty()) line += ' ';
      line += FloatToGeneral(value);
    }
    // A name with blanks is quoted, as the projects themselves write it, so it reads back whole.
    const std::string name = model::QuotedFieldText(d->name);
    lines.append(line + " 2 " + (HasBlank(name) ? "\"" + name + "\"" : name));
  }
  lines.append("NUM 0");
  lines.append("END GEO");
  // An empty note means every metal and via was written. Otherwise the version's fixed lead text
  // is put in front of the list.
  if (leftOut.empty()) return {};
  return std::string(version == 12 ? kSon12LeftOutNote : kSon13LeftOutNote) + leftOut;
}

// Each item is reported once if any metal or via has it. For example, a layer name on a single via
// plus a GDSII mapping gives "Not carried by the Sonnet project: the layer names, the GDSII layer
// numbers".
std::string SonNotCarried(const model::Tstak& stak) {
  bool names = false, levels = false;
  auto look = [&](const auto& list) {
    for (const auto& entry : list) {
      names = names || !entry->LayerName.empty();
      levels = levels || !entry->SonLevel.empty();
    }
  };
  look(stak.MetalList);
  look(stak.ViaList);
  std::vector<std::string> lost;
  if (names) lost.push_back("the layer names");
  // An export holds no polygons, and only polygons put a metal type on a level.
  if (levels) lost.push_back("the levels of metals and vias");
  if (stak.ExistGDSMappings()) lost.push_back("the GDSII layer numbers");
  if (stak.ExistDXFMappings()) lost.push_back("the DXF layer names");
  if (lost.empty()) return {};
  std::string text = "Not carried by the Sonnet project:";
  for (size_t k = 0; k < lost.size(); ++k) text += (k ? ", " : " ") + lost[k];
  return text;
}

// With no ";", find returns npos and substr keeps the whole text, so "17" gives layer "17".
std::string GetMappingLayer(std::string_view mapping) {
  return std::string(mapping.substr(0, mapping.find(';')));
}

// An empty mapping gives an empty data type rather than "0"; "17;0" gives "0" and "17;" gives "".
std::string GetMappingDatatype(std::string_view mapping) {
  if (mapping.empty()) return {};
  const size_t semicolon = mapping.find(';');
  if (semicolon == std::string_view::npos) return "0";
  // At most 10 characters after the ";" are kept, so "17;12345678901" gives "1234567890".
  return std::string(mapping.substr(semicolon + 1, 10));
}

// Entries without a GDSII mapping are skipped. A metal line repeats its SonLevel after "on", while
// a via line gives its SonLevel first and its SonToLevel after "on".
void WriteLay(const model::Tstak& stak, model::TextLines& lines) {
  lines.clear();
  // The layer and data type pass separately through Bare, each followed by a blank; for "17" the
  // data type part is "0".
  auto mapped = [](const std::string& gds) {
    return Bare(GetMappingLayer(gds)) + " " + Bare(GetMappingDatatype(gds)) + " ";
  };
  for (const auto& m : stak.MetalList) {
    if (m->GDSLayer.empty()) continue;
    lines.append("Not_defined metal_boundary " + mapped(m->GDSLayer) + Bare(m->SonLevel) + " " +
                 Quoted(m->MetalName) + " on " + Bare(m->SonLevel));
  }
  for (const auto& v : stak.ViaList) {
    if (v->GDSLayer.empty()) continue;
    lines.append("Not_defined via " + mapped(v->GDSLayer) + Bare(v->SonLevel) + " " +
                 Quoted(v->MetalName) + " on " + Bare(v->SonToLevel));
  }
}

// Same field layout as WriteLay, except that the quoted DXF layer name takes the place of the two
// GDSII numbers.
void WriteLyr(const model::Tstak& stak, model::TextLines& lines) {
  lines.clear();
  for (const auto& m : stak.MetalList) {
    if (m->DXFLayer.empty()) continue;
    lines.append("Not_defined metal_boundary " + Quoted(m->DXFLayer) + " " + Bare(m->SonLevel) +
                 " " + Quoted(m->MetalName) + " on " + Bare(m->SonLevel));
  }
  for (const auto& v : stak.ViaList) {
    if (v->DXFLayer.empty()) continue;
    lines.append("Not_defined via " + Quoted(v->DXFLayer) + " " + Bare(v->SonLevel) + " " +
                 Quoted(v->MetalName) + " on " + Bare(v->SonToLevel));
  }
}

// A dot counts only when it comes after the last "/", "\" or ":". So "a.txt" with ".son" gives
// "a.son", while "dir.v2/file" gives "dir.v2/file.son".
std::string ReplaceExtension(std::string_view fileName, std::string_view extension) {
  const size_t nameStart = fileName.find_last_of("/\\:");
  const size_t dot = fileName.rfind('.');
  const bool hasExtension =
      dot != std::string_view::npos && (nameStart == std::string_view::npos || dot > nameStart);
  std::string result(hasExtension ? fileName.substr(0, dot) : fileName);
  return result + std::string(extension);
}

}  // namespace interchange
