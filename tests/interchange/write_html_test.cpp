/*
 * Tests the HTML stack-up summary: each test builds a small stack-up, renders it with Html, and
 * cuts the page lines into sections and cells to compare with expected text. Section uses the
 * heading lines as bounds. Cells and HeaderCount use Section to read only the metal table (from
 * its heading to the via heading) or the via table (from its heading to "</body>"). The tests
 * cover the whole page, the level column, metal and via cell texts, mapping columns that appear
 * only when a mapping exists, empty tables, markup escaping and the UTF-8 file with its byte-order
 * mark.
 */
#include "interchange/write_html.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/stak.h"
#include "model/text_file.h"
#include "test_support.h"

using model::TextLines;
using model::Tstak;

namespace {

// Both builds expected cells and is stripped from page lines by Cells, which relies on its length
// of 4.
const std::string kTd = "<td>";
const std::string kTable = "<table class=\"summary\">";

std::string Th(const std::string& title) {
  return "<th>" + title + "</th>";
}
std::string Td(const std::string& cell) {
  return kTd + cell + "</td>";
}

// Lines already holds "old", and WholePage expects the page to start at "<!DOCTYPE html>", so
// WriteHTML must replace earlier content rather than append to it. SetDependencies runs before
// every write here and in WrittenAsUtf8WithMark.
std::vector<std::string> Html(Tstak& stak, const std::string& fileName = "C:\\doc\\stack.html") {
  stak.SetDependencies();
  TextLines lines;
  lines.append("old");
  interchange::WriteHTML(stak, lines, fileName);
  std::vector<std::string> out;
  for (std::string_view line : lines) out.emplace_back(line);
  return out;
}

// Lines of one section: from the line `from` up to the line `to` (both left out).
std::vector<std::string> Section(const std::vector<std::string>& lines, const std::string& from,
                                 const std::string& to) {
  // If `from` never occurs the result is empty; if `to` never follows, collection runs to the last
  // line. A repeat of `from` inside the section only sets `in` again, so it is never collected.
  std::vector<std::string> out;
  bool in = false;
  for (const std::string& line : lines) {
    if (line == from) {
      in = true;
    } else if (in && line == to) {
      break;
    } else if (in) {
      out.push_back(line);
    }
  }
  return out;
}

const std::string kMetalHeading = "<br><br><h3>Metal Summary</h3><br>";
const std::string kViaHeading = "<br><br><h3>Via Summary</h3><br>";

// The cell texts of the metal (or via) table, without the <td> and </td> around them.
std::vector<std::string> Cells(const std::vector<std::string>& lines, bool vias) {
  // Keeps only lines that start with "<td>" and drops the first 4 and last 5 characters, so
  // "<td>17.5</td>" gives "17.5".
  std::vector<std::string> cells;
  for (const std::string& line :
       vias ? Section(lines, kViaHeading, "</body>") : Section(lines, kMetalHeading, kViaHeading)) {
    if (line.rfind(kTd, 0) == 0)
      cells.push_back(line.substr(kTd.size(), line.size() - kTd.size() - 5));
  }
  return cells;
}

// Each header cell sits on its own line, so counting "<th>" lines gives the number of columns of
// that table.
size_t HeaderCount(const std::vector<std::string>& lines, bool vias) {
  size_t count = 0;
  for (const std::string& line :
       vias ? Section(lines, kViaHeading, "</body>") : Section(lines, kMetalHeading, kViaHeading)) {
    if (line.rfind("<th>", 0) == 0) ++count;
  }
  return count;
}

// Only name, conductivity and thickness are set; every other field keeps its CreateFromScratch
// value.
std::unique_ptr<model::TMetal> Metal(const char* name, double sigma, double thickness) {
  auto m = model::TMetal::CreateFromScratch();
  m->MetalName = name;
  m->sigma = sigma;
  m->thickness = thickness;
  return m;
}

}  // namespace

TEST(WriteHtml, WholePage) {
  Tstak stak;
  stak.DielectricList.push_back(model::TDielectric::CreateFromScratch());
  stak.DielectricList[0]->thickness = 100;
  stak.DielectricList[0]->name = "Air";
  stak.DielectricList.push_back(model::TDielectric::CreateFromScratch());
  stak.DielectricList[1]->thickness = 254;
  stak.DielectricList[1]->erel = 9.8;
  stak.DielectricList[1]->tane = 0.0002;
  stak.DielectricList[1]->name = "Sub";
  auto m = Metal("Cu", 5.8e7, 17.5);
  m->SonMetalType = "Normal";
  m->SonLevel = "0";
  m->LayerName = "TOP";
  m->GDSLayer = "17;0";
  stak.MetalList.push_back(std::move(m));
  auto v = model::TVia::CreateFromScratch();
  v->MetalName = "V1";
  v->SonLevel = "0";
  v->SonToLevel = "GND";
  stak.ViaList.push_back(std::move(v));

  const std::vector<std::string> want = {
      "<!DOCTYPE html>",
      "<html lang=\"en\">",
      "<head>",
      "<meta charset=\"utf-8\">",
      "<title>Stakwise Technology File Editor - stack.stak</title>",
      "<style>",
      "table.levels { float: left; border-collapse: collapse; }",
      "table.levels td { text-align: right; padding: 5px; }",
      "table.summary { border-collapse: collapse; }",
      "table.summary th, table.summary td { border: 1px solid #000000; padding: 4px; }",
      "table.summary th { background: #E5E5E5; }",
      "table.summary td { background: #FFFFFF; text-align: center; }",
      "</style>",
      "</head>",
      "<body>",
      "<br><br><h3>Stackup Summary stack.stak</h3><br>",
      "<table class=\"levels\">",
      "<tr>",
      "<td>",
      "<b>Metal<br>Level<br>top</b>",
      "</td>",
      "</tr>",
      "<tr>",
      "<td>",
      " 17.5µm ",
      " Cu -- ",
      "<b>0</b>",
      "</td>",
      "</tr>",
      "<tr>",
      "<td>",
      "<b>GND</b>",
      "</td>",
      "</tr>",
      "</table>",
      kTable,
      "<tr>",
      Th(" Thickness <br>[µm]"),
      Th(" Material <br>Name"),
      Th(" Epsilon "),
      Th(" Dielectric<br>Loss Tangent "),
      Th(" Diel Cond<br>[S/m] "),
      "</tr>",
      "<tr>",
      Td("100"),
      Td("Air"),
      Td("1"),
      Td("0"),
      Td("0"),
      "</tr>",
      "<tr>",
      Td("254"),
      Td("Sub"),
      Td("9.8"),
      Td("0.0002"),
      Td("0"),
      "</tr>",
      "</table><br><br>",
      kMetalHeading,
      kTable,
      "<tr>",
      Th(" Sonnet<br>Level"),
      Th(" Material name"),
      Th(" Thickness <br>[µm]"),
      Th(" Conductivity<br>[S/m] "),
      Th(" mOhm/square "),
      Th(" Metal<br>Model  "),
      Th(" Fill type  "),
      Th(" Cadence/ADS layer name"),
      Th(" GDSII layer number"),
      Th(" GDSII data type"),
      "</tr>",
      "<tr>",
      Td("0"),
      Td("Cu"),
      Td("17.5"),
      Td("5.800E7"),
      Td("985.2 uOhm/sq"),
      Td("\"Normal\", CR=0"),
      Td("Default"),
      Td("TOP"),
      Td("17"),
      Td("0"),
      "</tr>",
      "</table><br><br>",
      kViaHeading,
      kTable,
      "<tr>",
      Th(" From Level"),
      Th(" To Level"),
      Th(" Material name"),
      Th(" Conductivity<br>[S/m] "),
      Th(" Metal<br>Model  "),
      Th(" Cadence/ADS layer name"),
      Th(" GDSII layer number"),
      Th(" GDSII data type"),
      "</tr>",
      "<tr>",
      Td("0"),
      Td("GND"),
      Td("V1"),
      Td("INF"),
      Td("\"Via Volume\" Solid"),
      Td("-"),
      Td(" "),
      Td(" "),
      "</tr>",
      "</table><br><br>",
      "</body>",
      "</html>",
  };
  // The title names the stack-up's file, not the folders it lies in.
  EXPECT_EQ(Html(stak, "C:\\doc\\stack.stak"), want);
  // Windows, POSIX and bare paths all give the same page, because the title and heading keep only
  // the file name.
  EXPECT_EQ(Html(stak, "/home/me/stack.stak"), want);
  EXPECT_EQ(Html(stak, "stack.stak"), want);
}

// With n dielectrics the column shows the numbered levels 0 to n-2 between the "top" label and
// GND; here three dielectrics give 0 and 1, and WholePage's two dielectrics give only 0.
TEST(WriteHtml, LevelColumnEndsEachRowWithItsLevel) {
  Tstak stak;
  for (int i = 0; i < 3; ++i)
    stak.DielectricList.push_back(model::TDielectric::CreateFromScratch());
  std::vector<std::string> levels;
  for (const std::string& line : Html(stak)) {
    if (line.rfind("<b>", 0) == 0) levels.push_back(line);
  }
  EXPECT_EQ(levels, (std::vector<std::string>{"<b>Metal<br>Level<br>top</b>", "<b>0</b>",
                                              "<b>1</b>", "<b>GND</b>"}));
}

TEST(WriteHtml, MetalCells) {
  struct Case {
    const char* name;
    double sigma, thickness;
    const char* type;
    std::string crossSection;
    std::vector<int> limits;  // xmin, xmax, ymin, ymax
    const char* edgeMesh;
    std::vector<std::string> cells;  // conductivity, sheet resistance, model, fill type
  };
  const Case cases[] = {
      {"copper",
       5.8e7,
       17.5,
       "Normal",
       "",
       {1, 100, 1, 100},
       "EdgeMeshOn",
       {"5.800E7", "985.2 uOhm/sq", "\"Normal\", CR=0.5", "Default"}},
      {"lossless",
       1e20,
       17.5,
       "ThickMetalModel",
       "",
       {1, 100, 1, 100},
       "EdgeMeshOn",
       {"INF", "Lossless", "\"ThickMetalModel\", NS=2", "Default"}},
      {"no thickness",
       5.8e7,
       0,
       "General",
       "",
       {5, 100, 1, 100},
       "EdgeMeshOff",
       {"5.800E7", "Lossless", "(other)", "Default"}},
      {"exactly 1e19",
       1e19,
       1,
       "Normal",
       "",
       {1, 100, 1, 100},
       "EdgeMeshOn",
       {"1.000E19", "Lossless", "\"Normal\", CR=0.5", "Default"}},
      {"no conductivity",
       0,
       1,
       "Normal",
       "",
       {1, 100, 1, 100},
       "EdgeMeshOn",
       {"0.000E0", "INF Ohm/sq", "\"Normal\", CR=0.5", "Default"}},
      {"resistor by its Rdc",  // Rdc 25 (set below): no film to carry it
       0,
       0,
       "Resistor",
       "",
       {1, 100, 1, 100},
       "EdgeMeshOn",
       {"0.000E0", "25.0 Ohm/sq", "(other)", "Default"}},
      {"subsections",
       5.8e7,
       1,
       "RoughMetal",
       "THK",
       {5, 100, 1, 100},
       "EdgeMeshOff",
       {"5.800E7", "17.2 mOhm/sq", "(other)", "Default xmin=5 EdgeMeshOff"}},
      {"all limits",
       5.8e7,
       1,
       "RoughMetal",
       "THN",
       {2, 50, 3, 60},
       "EdgeMeshOn",
       {"5.800E7", "17.2 mOhm/sq", "(other)", "Default xmin=2 xmax=50 ymin=3 ymax=60"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tstak stak;
    auto m = Metal(c.name, c.sigma, c.thickness);
    m->SonMetalType = c.type;
    // Only the resistor case gets an Rdc; with zero conductivity and zero thickness, its 25.0
    // Ohm/sq can only come from that value.
    if (m->SonMetalType == "Resistor") m->Rdc = 25;
    m->currentRatio = 0.5;
    m->crossSection = c.crossSection;
    m->xmin = c.limits[0];
    m->xmax = c.limits[1];
    m->ymin = c.limits[2];
    m->ymax = c.limits[3];
    m->useEdgeMesh = c.edgeMesh;
    stak.MetalList.push_back(std::move(m));
    const std::vector<std::string> cells = Cells(Html(stak), false);
    ASSERT_EQ(cells.size(), 8u);
    EXPECT_EQ(cells[0], "-");
    EXPECT_EQ(cells[1], c.name);
    // Index 2, the thickness, is left unchecked; indexes 3 to 6 are the conductivity, sheet
    // resistance, model and fill type cells listed in the case.
    EXPECT_EQ(std::vector<std::string>({cells[3], cells[4], cells[5], cells[6]}), c.cells);
    EXPECT_EQ(cells[7], "-");
  }
}

// Each via has the same thickness, current ratio and fill factor, so each model text shows only
// the fields that type uses: CR appears only for Normal, fill factor 40 shows as 40%, and Surface
// and General show no numbers. The other five cells are the same for every type: from and to
// levels "-", the default name NewVia, the conductivity 4.000E7 and an empty layer name "-".
TEST(WriteHtml, ViaModelTexts) {
  struct Case {
    const char* type;
    const char* voltype;
    const char* text;
  };
  const Case cases[] = {
      {"Normal", "", "\"Normal\",  wt=12.5µm, CR=0.25"},
      {"ThickMetalModel", "", "\"Thick metal model\",  wall thickness=12.5µm"},
      {"Volume", "Wall", "Hollow tube with wt=12.5µm"},
      {"Volume", "Solid", "\"Via Volume\" Solid"},
      {"Volume", "", "\"Via Volume\" "},
      {"Surface", "", "\"Via Surface\""},
      {"Array", "", "\"Via Array\", fill factor=40%"},
      {"General", "", "(other)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.voltype);
    Tstak stak;
    auto v = model::TVia::CreateFromScratch();
    v->SonMetalType = c.type;
    v->voltype = c.voltype;
    v->thickness = 12.5;
    v->currentRatio = 0.25;
    v->fillfactor = 40;
    v->sigma = 4e7;
    stak.ViaList.push_back(std::move(v));
    const std::vector<std::string> cells = Cells(Html(stak), true);
    EXPECT_EQ(cells, (std::vector<std::string>{"-", "-", "NewVia", "4.000E7", c.text, "-"}));
  }
}

// The metal table has 8 base columns and the via table 6. A GDSII mapping on any via adds two
// columns to both tables, and a DXF mapping adds one. The metal has no mapping, so it fills the
// added cells with " ". A GDSII layer without ";" gets data type 0, and a DXF name is cut at its
// ";".
TEST(WriteHtml, MappingColumnsExistOnlyWithMappings) {
  struct Case {
    const char* name;
    const char* viaGds;
    const char* viaDxf;
    size_t metalHeaders, viaHeaders;
    std::vector<std::string> metalMappingCells, viaMappingCells;
  };
  const Case cases[] = {
      {"none", "", "", 8, 6, {}, {}},
      {"GDSII on one via", "30;2", "", 10, 8, {" ", " "}, {"30", "2"}},
      {"GDSII without data type", "30", "", 10, 8, {" ", " "}, {"30", "0"}},
      {"DXF shown up to its ;", "", "VIA;1", 9, 7, {" "}, {"VIA"}},
      {"both", "7;1", "Vias 1", 11, 9, {" ", " ", " "}, {"7", "1", "Vias 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tstak stak;
    stak.MetalList.push_back(Metal("m", 1e20, 1));
    auto v = model::TVia::CreateFromScratch();
    v->GDSLayer = c.viaGds;
    v->DXFLayer = c.viaDxf;
    stak.ViaList.push_back(std::move(v));
    const std::vector<std::string> lines = Html(stak);
    EXPECT_EQ(HeaderCount(lines, false), c.metalHeaders);
    EXPECT_EQ(HeaderCount(lines, true), c.viaHeaders);
    std::vector<std::string> metalCells = Cells(lines, false), viaCells = Cells(lines, true);
    ASSERT_EQ(metalCells.size(), c.metalHeaders);
    ASSERT_EQ(viaCells.size(), c.viaHeaders);
    // The slices skip the base columns so that only the added mapping cells are compared.
    EXPECT_EQ(std::vector<std::string>(metalCells.begin() + 8, metalCells.end()),
              c.metalMappingCells);
    EXPECT_EQ(std::vector<std::string>(viaCells.begin() + 6, viaCells.end()), c.viaMappingCells);
  }
}

// With no metals or vias, each table still opens, writes its header row and closes. The header
// row's "</tr>" therefore sits directly before the via table's closing line.
TEST(WriteHtml, EmptyTablesAreStillClosed) {
  Tstak stak;
  const std::vector<std::string> lines = Html(stak);
  const std::vector<std::string> metalSection = Section(lines, kMetalHeading, kViaHeading);
  ASSERT_FALSE(metalSection.empty());
  EXPECT_EQ(metalSection.front(), kTable);
  EXPECT_EQ(metalSection.back(), "</table><br><br>");
  EXPECT_EQ(lines.back(), "</html>");
  EXPECT_EQ(lines[lines.size() - 2], "</body>");
  EXPECT_EQ(lines[lines.size() - 3], "</table><br><br>");
  EXPECT_EQ(lines[lines.size() - 4], "</tr>");
}

// Each raw fragment must be absent and its escaped form present, in cells, the level column and
// the title. The page's own quotes around "Via Volume" stay raw, so only the model's text is
// escaped.
TEST(WriteHtml, TextsFromTheModelCannotCarryMarkup) {
  Tstak stak;
  stak.DielectricList.push_back(model::TDielectric::CreateFromScratch());
  stak.DielectricList.push_back(model::TDielectric::CreateFromScratch());
  stak.DielectricList[0]->name = "<b>bold</b>";
  auto m = Metal("a & \"b\" <script>", 5.8e7, 1);
  m->SonLevel = "0";
  m->LayerName = "<i>";
  m->GDSLayer = "<1>;<2>";
  m->DXFLayer = "x&y";
  m->filltype = "<u>";
  m->crossSection = "THK";
  m->useEdgeMesh = "\"mesh\"";
  stak.MetalList.push_back(std::move(m));
  auto v = model::TVia::CreateFromScratch();
  v->MetalName = "<img src=x>";
  v->SonLevel = "<0>";
  v->voltype = "<s>";
  stak.ViaList.push_back(std::move(v));
  const std::vector<std::string> lines = Html(stak, "C:\\doc\\<a>&\"b\".html");

  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  for (const char* raw : {"<b>bold", "<script>", "<i>", "<1>", "<2>", "x&y", "<u>", "<img", "<0>",
                          "<s>", "\"mesh\"", "<a>", "a & "}) {
    EXPECT_EQ(all.find(raw), std::string::npos) << raw;
  }
  for (const char* escaped :
       {"&lt;b&gt;bold&lt;/b&gt;", "a &amp; &quot;b&quot; &lt;script&gt;", "&lt;i&gt;", "&lt;1&gt;",
        "&lt;2&gt;", "x&amp;y", "&lt;u&gt;", "&quot;mesh&quot;", "&lt;img src=x&gt;", "&lt;0&gt;",
        "\"Via Volume\" &lt;s&gt;",
        "<title>Stakwise Technology File Editor - &lt;a&gt;&amp;&quot;b&quot;.html</title>"}) {
    EXPECT_NE(all.find(escaped), std::string::npos) << escaped;
  }
  // The apostrophe passes through unchanged; only <, &, > and the double quote become entities.
  EXPECT_EQ(interchange::HtmlEscape("<&>\"'"), "&lt;&amp;&gt;&quot;'");
}

// The first 20 bytes are the three-byte mark, the 15 characters of "<!DOCTYPE html>" and a CR LF.
// µ must appear as C2 B5, and ® and ε as C2 AE and CE B5, so model text is written as UTF-8.
TEST(WriteHtml, WrittenAsUtf8WithMark) {
  test_support::TempDir dir;
  Tstak stak;
  stak.DielectricList.push_back(model::TDielectric::CreateFromScratch());
  stak.DielectricList[0]->name = "Folie® ε";
  stak.SetDependencies();
  TextLines lines;
  const std::string path = dir.file("stack.html");
  interchange::WriteHTML(stak, lines, path);
  EXPECT_EQ(model::WriteTextFile(path, lines, interchange::kHtmlFileEncoding),
            model::TextEncoding::Utf8Bom);
  const std::string bytes = test_support::ReadBytes(path);
  EXPECT_EQ(bytes.substr(0, 20), "\xEF\xBB\xBF<!DOCTYPE html>\r\n");
  EXPECT_NE(bytes.find("[\xC2\xB5m]"), std::string::npos);
  EXPECT_NE(bytes.find("Folie\xC2\xAE \xCE\xB5"), std::string::npos);
}
