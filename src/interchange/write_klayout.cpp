/*
 * Writes two viewer files from the GDSII mappings of a stack-up's metals and vias: a
 * layer-properties XML and a 2.5D script macro. Both begin with `MappedEntries`, which parses each
 * mapping into layer and data type numbers and collects unusable ones in `leftOut`; `Note` then
 * turns that list into the returned message. `WriteLyp` drops repeated name and source pairs and
 * shares one custom dither pattern among entries of the same swatch kind. `WriteLyd25` writes one
 * `z()` call per entry that has a z range and adds the unplaced ones to `leftOut`.
 */
#include "interchange/write_klayout.h"

#include <cmath>
#include <optional>
#include <set>
#include <vector>

#include "interchange/write_son.h"
#include "interchange/xml_document.h"
#include "model/pattern_swatches.h"
#include "model/physical_z.h"

namespace interchange {

namespace {

// Every pattern repeats within this many pixels, so a square of it tiles like the original.
constexpr int kDitherSize = 24;

// A mapped layout layer of one metal or via.
struct MappedEntry {
  // Taken from `LayerName`, or from `MetalName` when that is empty.
  std::string name;
  int layer = 0;
  int datatype = 0;
  // A swatch index, passed to `SwatchOf` for both colour and pattern.
  int color = 1;
  // Empty when the entry is not placed on a level.
  std::optional<model::ZRange> z;
};

// Accepts one to five digits up to 65535: "", "-1", "1a" and "70000" all fail. On failure `value`
// holds a partial result that callers ignore.
bool SmallNumber(const std::string& text, int& value) {
  if (text.empty() || text.size() > 5) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value <= 65535;
}

// The mapped metals, then vias, in list order; those without a usable mapping go to leftOut.
std::vector<MappedEntry> MappedEntries(const model::Tstak& stak,
                                       std::vector<std::string>& leftOut) {
  const model::PhysicalZ z = model::ComputePhysicalZ(stak);
  std::vector<MappedEntry> entries;
  auto add = [&](const auto& entry, const std::optional<model::ZRange>& range) {
    // An entry with no GDSII mapping is skipped without a note; only a malformed mapping is
    // reported.
    if (entry.GDSLayer.empty()) return;
    MappedEntry e;
    e.name = entry.LayerName.empty() ? entry.MetalName : entry.LayerName;
    // Both parts must parse, so a mapping with an empty data type is left out.
    if (!SmallNumber(GetMappingLayer(entry.GDSLayer), e.layer) ||
        !SmallNumber(GetMappingDatatype(entry.GDSLayer), e.datatype)) {
      leftOut.push_back(e.name + " (GDSII layer \"" + entry.GDSLayer + "\" is not layer;datatype)");
      return;
    }
    e.color = entry.color;
    e.z = range;
    entries.push_back(std::move(e));
  };
  for (size_t i = 0; i < stak.MetalList.size(); ++i) add(*stak.MetalList[i], z.metals[i]);
  for (size_t i = 0; i < stak.ViaList.size(); ++i) add(*stak.ViaList[i], z.vias[i]);
  return entries;
}

std::string Hex(const model::PatternSwatch& s, const char* prefix) {
  return prefix + model::HexColorText(s.r, s.g, s.b);
}

std::string Note(const std::vector<std::string>& leftOut, const char* file) {
  if (leftOut.empty()) return {};
  std::string message = std::string("Not written to the ") + file + ":";
  for (size_t k = 0; k < leftOut.size(); ++k) message += (k ? ", " : " ") + leftOut[k];
  return message;
}

// A difference of two faces carries the noise of binary fractions (0.300000000000011);
// rounded to a femtometre it reads as typed.
double Height(const model::ZRange& z) {
  // A height of 1.3 − 1.0 yields 0.30000000000000004; scaled by 1e9, rounded and divided back, it
  // gives 0.3.
  return std::nearbyint((z.zmax - z.zmin) * 1e9) / 1e9;
}

// A Ruby string literal in single quotes: nothing in it is interpolated.
std::string RubyString(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    // A quote or backslash gets a backslash in front, so O'x becomes 'O\'x'.
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

}  // namespace

std::string WriteLyp(const model::Tstak& stak, model::TextLines& lines) {
  std::vector<std::string> leftOut;
  const std::vector<MappedEntry> entries = MappedEntries(stak, leftOut);
  std::vector<model::FillPattern> patterns;  // custom dither pattern k is "C" k
  std::set<std::string> listed;
  lines.clear();
  lines.append("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
  lines.append("<layer-properties>");
  for (const MappedEntry& e : entries) {
    const std::string source = std::to_string(e.layer) + "/" + std::to_string(e.datatype) + "@1";
    // A name and source pair is listed once, while one GDSII layer under two names gets two
    // entries.
    if (!listed.insert(e.name + "\n" + source).second) continue;
    const model::PatternSwatch& swatch = model::SwatchOf(e.color);
    size_t pattern = 0;
    while (pattern < patterns.size() && patterns[pattern] != swatch.kind) ++pattern;
    if (pattern == patterns.size()) patterns.push_back(swatch.kind);
    const std::string color = Hex(swatch, "#");
    lines.append(" <properties>");
    lines.append("  <frame-color>" + color + "</frame-color>");
    lines.append("  <fill-color>" + color + "</fill-color>");
    lines.append("  <frame-brightness>0</frame-brightness>");
    lines.append("  <fill-brightness>0</fill-brightness>");
    lines.append("  <dither-pattern>C" + std::to_string(pattern) + "</dither-pattern>");
    lines.append("  <line-style/>");
    lines.append("  <valid>true</valid>");
    lines.append("  <visible>true</visible>");
    lines.append("  <transparent>false</transparent>");
    lines.append("  <width>1</width>");
    lines.append("  <marked>false</marked>");
    lines.append("  <xfill>false</xfill>");
    lines.append("  <animation>0</animation>");
    lines.append("  <name>" + XmlEscape(e.name) + "</name>");
    lines.append("  <source>" + source + "</source>");
    lines.append(" </properties>");
  }
  lines.append(" <name/>");
  // Each distinct pattern is written once, in first-use order, as a square of `kDitherSize` rows.
  for (size_t k = 0; k < patterns.size(); ++k) {
    lines.append(" <custom-dither-pattern>");
    lines.append("  <pattern>");
    for (int y = 0; y < kDitherSize; ++y) {
      std::string row;
      // '*' marks an inked pixel and '.' a blank one.
      for (int x = 0; x < kDitherSize; ++x) row += model::PatternInk(patterns[k], x, y) ? '*' : '.';
      lines.append("   <line>" + row + "</line>");
    }
    lines.append("  </pattern>");
    lines.append("  <order>" + std::to_string(k + 1) + "</order>");
    // The pattern name carries the numeric value of the swatch kind.
    lines.append("  <name>pattern " + std::to_string(static_cast<int>(patterns[k])) + "</name>");
    lines.append(" </custom-dither-pattern>");
  }
  lines.append("</layer-properties>");
  return Note(leftOut, "layer properties");
}

std::string WriteLyd25(const model::Tstak& stak, model::TextLines& lines) {
  std::vector<std::string> leftOut;
  const std::vector<MappedEntry> entries = MappedEntries(stak, leftOut);
  lines.clear();
  lines.append("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
  lines.append("<klayout-macro>");
  lines.append(" <description>2.5D view of the stack-up</description>");
  lines.append(" <version/>");
  lines.append(" <category>d25</category>");
  lines.append(" <prolog/>");
  lines.append(" <epilog/>");
  lines.append(" <doc/>");
  lines.append(" <autorun>false</autorun>");
  lines.append(" <autorun-early>false</autorun-early>");
  lines.append(" <shortcut/>");
  lines.append(" <show-in-menu>false</show-in-menu>");
  lines.append(" <group-name/>");
  lines.append(" <menu-path/>");
  lines.append(" <interpreter>dsl</interpreter>");
  lines.append(" <dsl-interpreter-name>d25-dsl-xml</dsl-interpreter-name>");
  lines.append(" <text>");
  for (const MappedEntry& e : entries) {
    // Unplaced entries are reported here, not in `MappedEntries`, so the layer-properties file
    // still lists them.
    if (!e.z) {
      leftOut.push_back(e.name + " (not placed)");
      continue;
    }
    // The name is quoted for Ruby first, and the whole line is then XML-escaped because it sits
    // inside `<text>`.
    const std::string script =
        "z(input(" + std::to_string(e.layer) + ", " + std::to_string(e.datatype) +
        "), zstart: " + model::FloatToGeneral(e.z->zmin) +
        ", height: " + model::FloatToGeneral(Height(*e.z)) + ", name: " + RubyString(e.name) +
        ", color: " + Hex(model::SwatchOf(e.color), "0x") + ")";
    lines.append(XmlEscape(script));
  }
  lines.append(" </text>");
  lines.append("</klayout-macro>");
  return Note(leftOut, "2.5D script");
}

}  // namespace interchange
