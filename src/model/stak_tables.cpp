/*
 * Builds the cell texts of the dielectric, metal and via tables: a header row, then one row per
 * entry up to the row limit, plus column widths where a width of 0 hides a column. Levels are
 * shown through LevelText, which adds the layer names of the metals on a face and marks thick
 * metals that fill a layer. Numbers go through FloatToGeneral or FloatToEng.
 */
#include "model/stak_tables.h"

#include <algorithm>
#include <cmath>

namespace model {

namespace {

// Row 0 is the header, so at most kTableRowCount - 1 = 254 entries show; a stack-up of 300 metals
// shows its first 254.
size_t ShownEntries(int count) {
  return static_cast<size_t>(std::min(count, kTableRowCount - 1));
}

// Gives a blank cell unless the value exceeds the limit, so the tables leave out a relative
// permeability of 1 and zero loss tangents.
std::string IfAbove(double value, double limit) {
  return value > limit ? FloatToGeneral(value) : std::string();
}

// Gives one text per metal type with the value that type uses (current ratio, sheet count or sheet
// resistance); any other type shows "(other)", and a filltype is added only when it is not
// "Default".
std::string MetalDetails(const TMetal& m) {
  std::string text;
  if (m.SonMetalType == "Normal") {
    text = "\"Normal\", CR=" + FloatToGeneral(m.currentRatio);
  } else if (m.SonMetalType == "ThickMetalModel") {
    text = "\"ThickMetalModel\", NS=" + std::to_string(m.numSheets);
  } else if (m.SonMetalType == "Resistor") {
    text = "\"Resistor\", Rdc=" + FloatToGeneral(SheetResistance(m)) + " Ohm/sq";
  } else {
    text = "(other)";
  }
  if (m.filltype != "Default") text += ", Filltype=" + m.filltype;
  return text;
}

std::string ViaDetails(const TVia& v) {
  const std::string& t = v.SonMetalType;
  if (t == "Normal") {
    return "\"Normal\",  wt=" + FloatToGeneral(v.thickness) +
           "µm, CR=" + FloatToGeneral(v.currentRatio);
  }
  if (t == "ThickMetalModel") {
    return "\"Thick metal model\",  wall thickness=" + FloatToGeneral(v.thickness) + "µm";
  }
  if (t == "Volume") {
    if (v.voltype == "Wall") return "Hollow tube with wt=" + FloatToGeneral(v.thickness) + "µm";
    return "\"Via Volume\" " + v.voltype;
  }
  if (t == "Surface") return "\"Via Surface\"";
  if (t == "Array") return "\"Via Array\", fill factor=" + FloatToGeneral(v.fillfactor) + "%";
  return "(other)";
}

}  // namespace

namespace {

std::string ShownName(const TMetal& m) {
  return m.LayerName.empty() ? m.MetalName : m.LayerName;
}

// A thick metal that fills its dielectric exactly: its bottom is on its level, its top on the
// level above.
bool FillsLayer(const TMetal& m, const TDielectric& d) {
  // The 1e-20 tolerance makes this, in practice, an equality of the two thicknesses.
  return m.SonMetalType == "ThickMetalModel" && std::fabs(m.thickness - d.thickness) < 1e-20;
}

}  // namespace

std::string FaceNames(const Tstak& stak, int k) {
  std::string names;
  for (const TMetal* m : stak.MetalsOnFace(k)) {
    if (!names.empty()) names += ' ';
    names += ShownName(*m);
  }
  return names;
}

std::string LevelText(const Tstak& stak, std::string_view level) {
  std::string text = stak.LevelName(level);
  const int k = stak.FaceNumber(level);
  // An empty level, or one whose face number is below -1, shows only its name.
  if (level.empty() || k < -1) return text;
  const int face = std::min(k, stak.DielectricCount() - 1);  // "GND" is the bottom face
  std::string names;
  auto add = [&names](const TMetal& m, std::string_view hint) {
    if (!names.empty()) names += ' ';
    names += ShownName(m);
    names += hint;
  };
  const TDielectric* above = stak.GetDielectric(face);
  // A metal on face k is marked "bot" when it fills the dielectric at the clamped index face.
  for (const TMetal* m : stak.MetalsOnFace(k))
    add(*m, above && FillsLayer(*m, *above) ? " bot" : "");
  // A face without metals of its own may be the top of a block from the level below.
  if (const TDielectric* below = stak.GetDielectric(face + 1); names.empty() && below) {
    for (const TMetal* m : stak.MetalsOnFace(face + 1)) {
      if (FillsLayer(*m, *below)) add(*m, " top");
    }
  }
  if (!names.empty()) text += " (" + names + ")";
  return text;
}

std::string SheetResistanceText(const TMetal& metal) {
  const double r = SheetResistance(metal);
  // FloatToEng ends in its prefix, so 0.0012 gives "1.2 m" and this text "1.2 mOhm/sq"; with no
  // prefix it reads "1.2 Ohm/sq".
  if (r == 0) return "Lossless";
  if (!std::isfinite(r)) return "INF Ohm/sq";
  return FloatToEng(r, 1, false) + "Ohm/sq";
}

std::string ConductivityCellText(double sigma) {
  // Example: 5.8e7 S/m scales to 5.8 with exponent 7 and shows as "5.800E7".
  return ReachesInfLimit(sigma) ? "INF" : FloatToEng(sigma, 3, true);
}

TableText DielectricTableText(const Tstak& stak) {
  TableText table;
  table.columnWidths = {50, 90, 140, 55, 55, 55, 55, 55, 55, 1000};
  table.rows.push_back({"", "Thickness [µm]", "Material name", "eps_r", "S/m", "Ohm*cm", "µr",
                        "tand", "tanm", "Metal on level"});
  const size_t shown = ShownEntries(stak.DielectricCount());
  for (size_t i = 0; i < shown; ++i) {
    const TDielectric& d = *stak.DielectricList[i];
    const std::string metals = FaceNames(stak, static_cast<int>(i));
    // Conductivities of at most 1e-6 S/m leave both cells empty; otherwise the resistivity is 100
    // / sigma in Ohm*cm, so 0.01 S/m shows 10000.
    const bool conductive = d.sigma > 1e-6;
    table.rows.push_back({"  " + std::to_string(i), FloatToGeneral(d.thickness), d.name,
                          FloatToGeneral(d.erel), conductive ? FloatToGeneral(d.sigma) : "",
                          conductive ? FloatToGeneral(100 / d.sigma) : "", IfAbove(d.mrel, 1.0001),
                          IfAbove(d.tane, 1e-10), IfAbove(d.tanm, 1e-10), metals});
  }
  return table;
}

TableText MetalTableText(const Tstak& stak) {
  TableText table;
  // The DXF and GDSII columns get width 0, hidden, when the stack-up has no mapping of that kind.
  table.columnWidths = {stak.ExistDXFMappings() ? 80 : 0,
                        stak.ExistGDSMappings() ? 40 : 0,
                        140,
                        60,
                        120,
                        70,
                        120,
                        70,
                        1000};
  table.rows.push_back({"DXF", "GDSII", "Cadence layer", "Level", "Material name", "Thickness",
                        "Ohm/sq", "S/m", "Metal details"});
  const size_t shown = ShownEntries(stak.MetalCount());
  for (size_t i = 0; i < shown; ++i) {
    const TMetal& m = *stak.MetalList[i];
    table.rows.push_back({m.DXFLayer, m.GDSLayer, m.LayerName, stak.LevelName(m.SonLevel),
                          m.MetalName, FloatToGeneral(m.thickness) + "µm", SheetResistanceText(m),
                          ConductivityCellText(m.sigma), MetalDetails(m)});
  }
  return table;
}

TableText ViaTableText(const Tstak& stak) {
  TableText table;
  table.columnWidths = {stak.ExistDXFMappings() ? 80 : 0,
                        stak.ExistGDSMappings() ? 40 : 0,
                        140,
                        100,
                        100,
                        120,
                        60,
                        800};
  table.rows.push_back({"DXF", "GDSII", "Cadence layer", "Start level", "End level",
                        "Material name", "S/m", "Via details"});
  const size_t shown = ShownEntries(stak.ViaCount());
  for (size_t i = 0; i < shown; ++i) {
    const TVia& v = *stak.ViaList[i];
    // Both levels go through LevelText, so they carry the names of the metals on their faces.
    table.rows.push_back({v.DXFLayer, v.GDSLayer, v.LayerName, LevelText(stak, v.SonLevel),
                          LevelText(stak, v.SonToLevel), v.MetalName, ConductivityCellText(v.sigma),
                          ViaDetails(v)});
  }
  return table;
}

void AppendZColumn(TableText& table, const std::vector<std::string>& texts) {
  table.columnWidths.push_back(110);
  for (size_t row = 0; row < table.rows.size(); ++row) {
    if (row == 0) {
      table.rows[row].push_back("z [µm]");
    } else {
      // Row r shows texts[r - 1], the text for entry r - 1; a table with more rows than texts gets
      // empty cells.
      table.rows[row].push_back(row - 1 < texts.size() ? texts[row - 1] : std::string());
    }
  }
}

}  // namespace model
