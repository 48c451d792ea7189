/*
 * Builds a one-page HTML summary of a stack-up in `lines`. `WriteHTML` writes a head carrying the
 * style sheet and the file name, then the level column, the dielectric table, and the metal and
 * via tables. The GDSII and DXF columns appear only when the stack-up has such mappings. That
 * choice is made once and passed to both tables, so every header has its cells. Model text passes
 * through `Text` for escaping before it reaches `AddCell`, which inserts its argument as markup
 * unchanged.
 */
#include "interchange/write_html.h"

#include <vector>

#include "interchange/write_son.h"
#include "model/stak_tables.h"

namespace interchange {

namespace {

using model::FloatToGeneral;

// The look of the tables is in the page's style sheet, so the markup is plain HTML5.
constexpr std::string_view kCell = "<td>";
// The class name ties every data table to the `table.summary` rules in `kStyle`.
constexpr std::string_view kTable = "<table class=\"summary\">";
constexpr std::string_view kStyle[] = {
    "<style>",
    "table.levels { float: left; border-collapse: collapse; }",
    "table.levels td { text-align: right; padding: 5px; }",
    "table.summary { border-collapse: collapse; }",
    "table.summary th, table.summary td { border: 1px solid #000000; padding: 4px; }",
    "table.summary th { background: #E5E5E5; }",
    "table.summary td { background: #FFFFFF; text-align: center; }",
    "</style>",
};

// The title goes in unescaped: callers pass fixed literals, some of which hold `<br>` markup.
std::string Header(std::string_view title) {
  return "<th>" + std::string(title) + "</th>";
}

// The last component of a path: the page names the stack-up's file, not where it lies.
std::string_view FileNameOf(std::string_view path) {
  // Both separators are searched so that either kind of path works: "C:\\a/b.stk" gives "b.stk",
  // and a path without a separator is returned whole.
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// `html` is markup: every text from the model in it is escaped by the caller.
void AddCell(model::TextLines& lines, std::string_view html) {
  lines.append(std::string(kCell) + std::string(html) + "</td>");
}

// Texts from the model or the file name go through here, so no name can carry markup.
std::string Text(std::string_view text) {
  return HtmlEscape(text);
}
// A missing level or layer name shows as "-" rather than an empty cell.
std::string OrDash(const std::string& text) {
  return text.empty() ? "-" : Text(text);
}
// An empty part of a mapping gives a cell holding one space.
std::string OrBlank(const std::string& text) {
  return text.empty() ? " " : Text(text);
}

// A conductivity cell: exponent form, or "INF" above 1e19.
std::string ConductivityText(double sigma) {
  return model::ExceedsInfLimit(sigma) ? "INF" : model::FloatToEng(sigma, 3, true);
}

// The header order (layer number, data type, DXF name) must match the cell order in
// `AddMappingCells`, or the columns shift.
void AddMappingHeaders(model::TextLines& lines, bool gds, bool dxf) {
  if (gds) {
    lines.append(Header(" GDSII layer number"));
    lines.append(Header(" GDSII data type"));
  }
  if (dxf) lines.append(Header(" DXF layer name"));
}

void AddMappingCells(model::TextLines& lines, const std::string& gdsLayer,
                     const std::string& dxfLayer, bool gds, bool dxf) {
  if (gds) {
    // The layer and data type parts are split out of the one GDSII mapping string; DXF shows only
    // its layer part.
    AddCell(lines, OrBlank(GetMappingLayer(gdsLayer)));
    AddCell(lines, OrBlank(GetMappingDatatype(gdsLayer)));
  }
  if (dxf) AddCell(lines, OrBlank(GetMappingLayer(dxfLayer)));
}

std::string MetalModelText(const model::TMetal& m) {
  // Only "Normal" and "ThickMetalModel" get their parameters shown; every other type, "Resistor"
  // included, reads "(other)".
  if (m.SonMetalType == "Normal") return "\"Normal\", CR=" + FloatToGeneral(m.currentRatio);
  if (m.SonMetalType == "ThickMetalModel") {
    return "\"ThickMetalModel\", NS=" + std::to_string(m.numSheets);
  }
  return "(other)";
}

std::string FillTypeText(const model::TMetal& m) {
  std::string text = Text(m.filltype);
  // Mesh extents are listed only for a metal with a cross-section, and each only when it differs
  // from 1 or 100: xmin 1 and xmax 50 add just " xmax=50".
  if (m.crossSection.empty()) return text;
  if (m.xmin != 1) text += " xmin=" + std::to_string(m.xmin);
  if (m.xmax != 100) text += " xmax=" + std::to_string(m.xmax);
  if (m.ymin != 1) text += " ymin=" + std::to_string(m.ymin);
  if (m.ymax != 100) text += " ymax=" + std::to_string(m.ymax);
  if (m.useEdgeMesh != "EdgeMeshOn") text.append(1, ' ').append(Text(m.useEdgeMesh));
  return text;
}

std::string ViaModelText(const model::TVia& v) {
  const std::string& type = v.SonMetalType;
  // For every via model other than "Volume" the text holds no text from the model, so only
  // `voltype` needs escaping.
  if (type == "Normal") {
    return "\"Normal\",  wt=" + FloatToGeneral(v.thickness) +
           "µm, CR=" + FloatToGeneral(v.currentRatio);
  }
  if (type == "ThickMetalModel") {
    return "\"Thick metal model\",  wall thickness=" + FloatToGeneral(v.thickness) + "µm";
  }
  if (type == "Volume") {
    // A hollow "Wall" volume reports its wall thickness instead of the volume type.
    if (v.voltype == "Wall") return "Hollow tube with wt=" + FloatToGeneral(v.thickness) + "µm";
    return "\"Via Volume\" " + Text(v.voltype);
  }
  if (type == "Surface") return "\"Via Surface\"";
  if (type == "Array") return "\"Via Array\", fill factor=" + FloatToGeneral(v.fillfactor) + "%";
  return "(other)";
}

void AddLevelColumn(const model::Tstak& stak, model::TextLines& lines) {
  lines.append("<table class=\"levels\">");
  for (const char* line : {"<tr>", "<td>", "<b>Metal<br>Level<br>top</b>", "</td>", "</tr>"}) {
    lines.append(line);
  }
  // Row i lists the metals at level i by thickness and name, then the level's name in bold; the
  // table runs one row per dielectric.
  const std::vector<std::vector<model::TMetal*>> levels = stak.MetalsByLevel();
  for (int i = 0; i < stak.DielectricCount(); ++i) {
    lines.append("<tr>");
    lines.append("<td>");
    for (const model::TMetal* metal : levels[static_cast<size_t>(i)]) {
      lines.append(" " + FloatToGeneral(metal->thickness) + "µm ");
      lines.append(" " + Text(metal->MetalName) + " -- ");
    }
    lines.append("<b>" + Text(stak.LayerNumberToString(i)) + "</b>");
    lines.append("</td>");
    lines.append("</tr>");
  }
  lines.append("</table>");
}

void AddDielectricTable(const model::Tstak& stak, model::TextLines& lines) {
  lines.append(kTable);
  lines.append("<tr>");
  for (const char* title : {" Thickness <br>[µm]", " Material <br>Name", " Epsilon ",
                            " Dielectric<br>Loss Tangent ", " Diel Cond<br>[S/m] "}) {
    lines.append(Header(title));
  }
  lines.append("</tr>");
  // Rows follow the dielectric list order, with each value in general number form.
  for (const auto& d : stak.DielectricList) {
    lines.append("<tr>");
    AddCell(lines, FloatToGeneral(d->thickness));
    AddCell(lines, Text(d->name));
    AddCell(lines, FloatToGeneral(d->erel));
    AddCell(lines, FloatToGeneral(d->tane));
    AddCell(lines, FloatToGeneral(d->sigma));
    lines.append("</tr>");
  }
  lines.append("</table><br><br>");
}

void AddMetalTable(const model::Tstak& stak, model::TextLines& lines, bool gds, bool dxf) {
  lines.append("<br><br><h3>Metal Summary</h3><br>");
  lines.append(kTable);
  lines.append("<tr>");
  for (const char* title :
       {" Sonnet<br>Level", " Material name", " Thickness <br>[µm]", " Conductivity<br>[S/m] ",
        " mOhm/square ", " Metal<br>Model  ", " Fill type  ", " Cadence/ADS layer name"}) {
    lines.append(Header(title));
  }
  // The mapping headers come after the fixed titles, just as `AddMappingCells` comes after the
  // fixed cells in each row.
  AddMappingHeaders(lines, gds, dxf);
  lines.append("</tr>");
  for (const auto& m : stak.MetalList) {
    lines.append("<tr>");
    AddCell(lines, OrDash(m->SonLevel));
    AddCell(lines, Text(m->MetalName));
    AddCell(lines, FloatToGeneral(m->thickness));
    AddCell(lines, ConductivityText(m->sigma));
    AddCell(lines, model::SheetResistanceText(*m));
    AddCell(lines, MetalModelText(*m));
    AddCell(lines, FillTypeText(*m));
    AddCell(lines, OrDash(m->LayerName));
    AddMappingCells(lines, m->GDSLayer, m->DXFLayer, gds, dxf);
    lines.append("</tr>");
  }
  lines.append("</table><br><br>");
}

void AddViaTable(const model::Tstak& stak, model::TextLines& lines, bool gds, bool dxf) {
  lines.append("<br><br><h3>Via Summary</h3><br>");
  lines.append(kTable);
  lines.append("<tr>");
  for (const char* title : {" From Level", " To Level", " Material name", " Conductivity<br>[S/m] ",
                            " Metal<br>Model  ", " Cadence/ADS layer name"}) {
    lines.append(Header(title));
  }
  AddMappingHeaders(lines, gds, dxf);
  lines.append("</tr>");
  for (const auto& v : stak.ViaList) {
    lines.append("<tr>");
    AddCell(lines, OrDash(v->SonLevel));
    AddCell(lines, OrDash(v->SonToLevel));
    AddCell(lines, Text(v->MetalName));
    AddCell(lines, ConductivityText(v->sigma));
    AddCell(lines, ViaModelText(*v));
    AddCell(lines, OrDash(v->LayerName));
    AddMappingCells(lines, v->GDSLayer, v->DXFLayer, gds, dxf);
    lines.append("</tr>");
  }
  lines.append("</table><br><br>");
}

}  // namespace

// This is exposed for other writers; it delegates to the model's markup escaping.
std::string HtmlEscape(std::string_view text) {
  return model::MarkupEscape(text);
}

// The order of calls is the page layout. The levels table floats left, so the dielectric table
// sits beside it, and the metal and via tables follow below.
void WriteHTML(const model::Tstak& stak, model::TextLines& lines, const std::string& fileName) {
  lines.clear();
  // The name is escaped once and used in both the title and the heading.
  const std::string shownName = Text(FileNameOf(fileName));
  lines.append("<!DOCTYPE html>");
  lines.append("<html lang=\"en\">");
  lines.append("<head>");
  lines.append("<meta charset=\"utf-8\">");
  lines.append("<title>Stakwise Technology File Editor - " + shownName + "</title>");
  for (std::string_view line : kStyle) lines.append(line);
  lines.append("</head>");
  lines.append("<body>");
  lines.append("<br><br><h3>Stackup Summary " + shownName + "</h3><br>");
  AddLevelColumn(stak, lines);
  AddDielectricTable(stak, lines);
  // Computed once for both tables so their columns agree.
  const bool gds = stak.ExistGDSMappings();
  const bool dxf = stak.ExistDXFMappings();
  AddMetalTable(stak, lines, gds, dxf);
  AddViaTable(stak, lines, gds, dxf);
  lines.append("</body>");
  lines.append("</html>");
}

}  // namespace interchange
