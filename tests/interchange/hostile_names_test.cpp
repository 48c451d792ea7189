// Names with control characters: readers replace them and say so, and no writer lets one split
// a line or break a markup file, so nothing reads back as more entries than were written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interchange/format_registry.h"
#include "interchange/import_emxml.h"
#include "interchange/import_kicad.h"
#include "interchange/import_slm.h"
#include "interchange/import_son.h"
#include "interchange/xml_document.h"
#include "model/stak_file.h"
#include "model/stak_names.h"
#include "model/stak_read_notes.h"

using namespace model;

namespace {

// Every text field of every entry, for a look for control characters.
std::string AllNames(const Tstak& s) {
  std::string text;
  for (const auto& d : s.DielectricList) text += d->name + "|";
  for (const auto& m : s.MetalList) {
    text += m->MetalName + "|" + m->LayerName + "|" + m->SonLevel + "|" + m->GDSLayer + "|" +
            m->DXFLayer + "|" + m->crossSection + "|";
  }
  for (const auto& v : s.ViaList) {
    text += v->MetalName + "|" + v->LayerName + "|" + v->SonLevel + "|" + v->SonToLevel + "|" +
            v->GDSLayer + "|" + v->DXFLayer + "|";
  }
  return text;
}

bool NotesControlCharacters(const LoadReport& report) {
  for (const Finding& f : report.notes) {
    if (f.message.find("control characters in its") != std::string::npos &&
        !HasControlCharacters(f.message))
      return true;
  }
  return false;
}

// A line that would read as one more dielectric if it started a line of its own.
const std::string kSmuggled = "DIEL 1 2 1 0 0 0 smuggled";

TEST(HostileNames, ReadersReplaceControlCharactersAndNoteThem) {
  struct Case {
    const char* reader;
    std::string text;
    std::string name;  // the first dielectric's name after reading
  } cases[] = {
      {"xml",
       "<Stackup><Materials><Material Name=\"L\" Type=\"Dielectric\" Permittivity=\"3\"/>"
       "</Materials><ELayers LengthUnit=\"um\"><Dielectrics>"
       "<Dielectric Name=\"A&#10;DIEL 1 2 1 0 0 0 &quot;x&quot;&#0009;B\" Material=\"L\" "
       "Thickness=\"10\"/></Dielectrics><Layers><Substrate Offset=\"0\"/></Layers></ELayers>"
       "</Stackup>",
       "A_DIEL 1 2 1 0 0 0 'x'_B"},
      {"kicad",
       "(kicad_pcb (setup (stackup\n (layer \"F.Cu\" (type \"copper\") (thickness 0.035))\n"
       " (layer \"dielectric 1\" (type \"core\") (thickness 1) (material \"FR\\n4\x7F\"))\n"
       " (layer \"B.Cu\" (type \"copper\") (thickness 0.035)))))",
       "Air"},
      {"stak", "DIEL 1 2 1 0 0 0 \"A\x01\x1B[2J\"\r\nDIEL 1 2 1 0 0 0 \"B\"", "A__[2J"},
      {"son",
       "LNG UM\nBOX 1 400 300 800 600 20 0\n 10 1 1 0 0 0 0 \"Air\x0B\"\n 5 1 1 0 0 0 0 \"C\"\n",
       "Air_"},
      {"slm", "UNIT METER\nSUB0 \"Top\x08\" 1 1 0 1 1 0 -1 0.001 0.001\n", "Top_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reader);
    Tstak stak;
    LoadReport report;
    const std::string reader = c.reader;
    if (reader == "xml") {
      interchange::ImportEmXml(stak, c.text, "f.xml", &report);
    } else if (reader == "kicad") {
      interchange::ImportKicad(stak, c.text, "f.kicad_pcb", &report);
    } else if (reader == "stak") {
      ReadStakText(stak, TextLines::FromText(c.text), report);
    } else if (reader == "son") {
      interchange::ImportSon(stak, std::string_view(c.text), "f.son", &report);
    } else {
      interchange::ImportSlm(stak, TextLines::FromText(c.text), &report);
    }
    ASSERT_GE(stak.DielectricCount(), 1);
    EXPECT_EQ(stak.DielectricList[0]->name, c.name);
    EXPECT_FALSE(HasControlCharacters(AllNames(stak))) << AllNames(stak);
    EXPECT_TRUE(NotesControlCharacters(report));
    // Without a report the names are cleaned all the same.
    Tstak quiet;
    if (reader == "xml") {
      interchange::ImportEmXml(quiet, c.text, "f.xml", nullptr);
    } else if (reader == "kicad") {
      interchange::ImportKicad(quiet, c.text, "f.kicad_pcb", nullptr);
    } else if (reader == "stak") {
      ReadStakText(quiet, TextLines::FromText(c.text));
    } else if (reader == "son") {
      interchange::ImportSon(quiet, std::string_view(c.text), "f.son", nullptr);
    } else {
      interchange::ImportSlm(quiet, TextLines::FromText(c.text), nullptr);
    }
    EXPECT_EQ(AllNames(quiet), AllNames(stak));
  }
}

// A stack-up whose names hold what no format carries, as an edit or a future reader could
// leave them: every writer gives a file that reads back as exactly its entries.
Tstak HostileStack() {
  Tstak s;
  for (const std::string& name :
       {std::string("Top\n"), std::string("Core\r\n"), std::string("Bottom\0x", 8)}) {
    auto d = TDielectric::CreateFromScratch();
    d->name = name + "\n" + kSmuggled;
    d->thickness = 100;
    s.DielectricList.push_back(std::move(d));
  }
  auto m = TMetal::CreateFromScratch();
  m->MetalName = "Cu\n" + kSmuggled;
  m->LayerName = "L1\nGDSLAYER_L1_99";
  m->SonLevel = "0";
  m->GDSLayer = "1";  // a number, so that every format takes the stack-up
  m->DXFLayer = std::string("top\0", 4) + "\rx";
  s.MetalList.push_back(std::move(m));
  auto v = TVia::CreateFromScratch();
  v->MetalName = "V\x1F";
  v->LayerName = "VIA\t1";
  v->SonLevel = "0";
  v->SonToLevel = "1";
  v->GDSLayer = "5\n6";
  v->DXFLayer = "v\x7F";
  s.ViaList.push_back(std::move(v));
  s.SetDependencies();
  return s;
}

TEST(HostileNames, EveryWriterCarriesOnlyWhatItsFormatCan) {
  for (const interchange::Format& format : interchange::Formats()) {
    if (!format.write) continue;
    SCOPED_TRACE(std::string(format.id));
    Tstak stak = HostileStack();
    interchange::WriteResult result;
    interchange::BuildOutput(format, stak, {}, result);
    size_t lines = 0;
    for (std::string_view line : result.lines) {
      EXPECT_FALSE(HasControlCharacters(line)) << line;
      ++lines;
    }
    EXPECT_GT(lines, 0u);
    // The native text is cleaned as it is built; the others say what their writer replaced.
    if (format.id == "son" || format.id == "html") {
      EXPECT_NE(result.message.find(kControlCharactersWrittenNote), std::string::npos)
          << result.message;
    }
    const std::string text = result.lines.Joined(result.xmlText ? "\n" : "\r\n");
    if (result.xmlText) {
      EXPECT_NO_THROW(interchange::ParseXml(text));
    }
    Tstak back;
    if (format.id == "stak") {
      ReadStakText(back, TextLines::FromText(text));
    } else if (format.id == "son") {
      interchange::ImportSon(back, std::string_view(text), "f.son", nullptr);
    } else if (format.id == "xml") {
      interchange::ImportEmXml(back, text, "f.xml", nullptr);
    } else {
      continue;
    }
    EXPECT_EQ(back.DielectricCount(), 3);
    EXPECT_LE(back.MetalCount(), 1);
    EXPECT_LE(back.ViaCount(), 1);
  }
}

TEST(HostileNames, NativeTextOfAnEditedNameReadsBackAsItsEntries) {
  Tstak stak = HostileStack();
  const TextLines lines = BuildStakText(stak);
  EXPECT_EQ(lines.size(), 3u + 1u + 1u + 2u + 2u);  // entries, then GDSII and DXF mappings
  Tstak back;
  LoadReport report;
  ReadStakText(back, TextLines::FromText(lines.Joined("\r\n")), report);
  EXPECT_EQ(back.DielectricCount(), 3);
  EXPECT_EQ(back.MetalCount(), 1);
  EXPECT_EQ(back.ViaCount(), 1);
  EXPECT_EQ(back.DielectricList[0]->name, "Top__" + kSmuggled);
  EXPECT_EQ(back.ViaList[0]->GDSLayer, "5_6");
  EXPECT_EQ(back.ViaList[0]->LayerName, "VIA_1");
  EXPECT_TRUE(report.notes.empty()) << report.notes[0].message;
}

}  // namespace
