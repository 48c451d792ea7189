// Names with control characters: readers replace them and say so, and no writer lets one split
// a line or break a markup file, so nothing reads back as more entries than were written.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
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
#include "model/utf8.h"
#include "test_support.h"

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
    // A board has two copper levels at least.
    if (format.id == "kicad") {
      auto second = stak.MetalList[0]->Clone();
      second->SonLevel = "GND";
      stak.MetalList.push_back(std::move(second));
      stak.SetDependencies();
    }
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
    const std::string text = result.lines.Joined(result.xmlText || result.lfLines ? "\n" : "\r\n");
    if (result.xmlText) {
      EXPECT_NO_THROW(interchange::ParseXml(text));
    }
    Tstak back;
    if (format.id == "kicad") {
      // The space above the board, the two plies between the coppers; the coppers and a via.
      interchange::ImportKicad(back, text, "f.kicad_pcb", nullptr);
      EXPECT_EQ(back.DielectricCount(), 3);
      EXPECT_EQ(back.MetalCount(), 2);
      EXPECT_EQ(back.ViaCount(), 1);
      continue;
    }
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

namespace {

// Names that try to end a field or a line, or to hide: each goes through every reader, every
// writer and every reader again.
struct HostileName {
  const char* what;
  std::string name;
};

std::vector<HostileName> HostileNames() {
  return {
      {"quote", "Cu \"7\" x"},
      {"blank", "Rogers 4350B"},
      {"tab", "a\tb"},
      {"CR", "a\rDIEL 7 77 1 0 0 0 \"Injected\""},
      {"LF", "a\nDIEL 7 77 1 0 0 0 \"Injected\""},
      {"overlong LF",
       "a\xE0\x80\x8A"
       "DIEL 7 77 1 0 0 0 x"},
      {"overlong quote", "a\xE0\x80\xA2 7"},
      {"overlong four bytes",
       "a\xF0\x80\x80\xAF"
       "b"},
      {"surrogate",
       "a\xED\xA0\x80"
       "b"},
      {"byte-order mark",
       "\xEF\xBB\xBF"
       "Core"},
      {"direction marks",
       "\xE2\x80\xAE"
       "abc\xE2\x80\x8F"},
      {"100 kB", std::string(100 * 1024, 'N')},
  };
}

// The name as a KiCad string spells it.
std::string KicadString(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"' || c == '\\') out += '\\';
    out += c == '\n' ? std::string("\\n") : std::string(1, c);
  }
  return out + "\"";
}

// The name as an XML attribute spells it: control characters as references.
std::string XmlAttr(const std::string& name) {
  std::string out;
  for (char c : interchange::XmlEscape(name)) {
    const auto u = static_cast<unsigned char>(c);
    out += u < 0x20 ? "&#" + std::to_string(u) + ";" : std::string(1, c);
  }
  return out;
}

// A stack-up of the name: two dielectrics, one of them named so, a placed metal and a via of
// that name with their mappings.
Tstak NamedStack(const std::string& name) {
  Tstak s;
  for (const auto& [thickness, erel, dielName] :
       {std::tuple{100.0, 1.0, std::string("Air")}, std::tuple{254.0, 4.4, name}}) {
    auto d = TDielectric::CreateFromScratch();
    d->thickness = thickness;
    d->erel = erel;
    d->tane = 0.02;
    d->name = dielName;
    s.DielectricList.push_back(std::move(d));
  }
  auto m = TMetal::CreateFromScratch();
  m->MetalName = name + "M";  // the XML's materials are named apart from the dielectric's
  m->LayerName = name;
  m->SonLevel = "0";
  m->SonMetalType = "Normal";
  m->sigma = 5.8e7;
  m->thickness = 17;
  m->GDSLayer = "7;0";
  m->DXFLayer = name;
  s.MetalList.push_back(std::move(m));
  auto v = TVia::CreateFromScratch();
  v->MetalName = "V" + name;  // a material of its own in the XML
  v->LayerName = "V" + name;
  v->SonLevel = "0";
  v->SonToLevel = "GND";
  v->SonMetalType = "Volume";
  v->sigma = 1.8e7;
  v->GDSLayer = "9;0";
  s.ViaList.push_back(std::move(v));
  s.SetDependencies();
  return s;
}

// The files each reader takes, carrying the name as well as their format can: the XML and
// KiCad texts spell it in their own escapes, the native and Sonnet texts hold it as bytes of
// UTF-8 after a byte-order mark, in quotes, as the writers put a name with blanks.
std::vector<std::pair<std::string, std::string>> FilesOf(const std::string& name) {
  std::vector<std::pair<std::string, std::string>> files;
  const std::string xmlName = XmlAttr(name);
  files.emplace_back(
      "xml", "<Stackup><Materials><Material Name=\"" + xmlName +
                 "\" Type=\"Dielectric\" Permittivity=\"4.4\" DielectricLossTangent=\"0.02\"/>"
                 "<Material Name=\"Air\" Type=\"Dielectric\" Permittivity=\"1\" "
                 "DielectricLossTangent=\"0.02\"/>"
                 "</Materials><ELayers LengthUnit=\"um\"><Dielectrics>"
                 "<Dielectric Name=\"Air\" Material=\"Air\" Thickness=\"100\"/>"
                 "<Dielectric Name=\"" +
                 xmlName + "\" Material=\"" + xmlName +
                 "\" Thickness=\"254\"/></Dielectrics><Layers><Substrate Offset=\"0\"/>"
                 "</Layers></ELayers></Stackup>");
  files.emplace_back(
      "kicad",
      "(kicad_pcb (setup (stackup\n (layer \"F.Cu\" (type \"copper\") (thickness 0.035))\n"
      " (layer \"dielectric 1\" (type \"core\") (thickness 0.254) (material " +
          KicadString(name) +
          ") (epsilon_r 4.4) (loss_tangent 0.02))\n"
          " (layer \"B.Cu\" (type \"copper\") (thickness 0.035)))))");
  // A line end or a quote in a line-based text is one, whatever name it was meant for: those
  // texts carry the other names only.
  if (name.find_first_of("\"\r\n") == std::string::npos) {
    files.emplace_back("stak",
                       "\xEF\xBB\xBF"
                       "DIEL 100 1 1 0.02 0 0 \"Air\"\r\nDIEL 254 4.4 1 0.02 0 0 \"" +
                           name + "\"\r\n");
    files.emplace_back("son",
                       "\xEF\xBB\xBF"
                       "LNG UM\nBOX 1 400 300 800 600 20 0\n100 1 1 0.02 0 0 0 Air\n"
                       "254 4.4 1 0.02 0 0 0 \"" +
                           name + "\"\n");
  }
  return files;
}

// Reads a file's bytes as the format's reader does from disk, adding its notes to `report`.
Tstak ReadAs(const std::string& format, const std::string& bytes, LoadReport& report) {
  test_support::TempDir dir;
  const std::string path = dir.file("in." + format);
  test_support::WriteBytes(path, bytes);
  Tstak stak;
  interchange::ReadResult result;
  interchange::ReadStackupFile(interchange::FormatById(format), path, stak, result, false);
  // After what the report holds already (a writer's note).
  for (Finding& note : result.report.notes) report.notes.push_back(std::move(note));
  report.lines = std::move(result.report.lines);
  stak.SetDependencies();
  return stak;
}

bool NotesACleanedName(const LoadReport& report) {
  for (const Finding& f : report.notes) {
    if (f.message.find("replaced by") != std::string::npos ||
        f.message.find("U+FFFD") != std::string::npos ||
        f.message.find("written cleaned") != std::string::npos)
      return true;
  }
  return false;
}

// The dielectric of `name` read back: its name is the one written, or a cleaned one the notes
// tell of, and its values are the ones written.
void ExpectSameDielectrics(const Tstak& from, const Tstak& back, const LoadReport& report) {
  ASSERT_EQ(back.DielectricCount(), from.DielectricCount());
  for (size_t i = 0; i < from.DielectricList.size(); ++i) {
    const TDielectric& a = *from.DielectricList[i];
    const TDielectric& b = *back.DielectricList[i];
    EXPECT_DOUBLE_EQ(b.thickness, a.thickness);
    EXPECT_DOUBLE_EQ(b.erel, a.erel);
    EXPECT_DOUBLE_EQ(b.tane, a.tane);
    if (b.name != a.name) {
      EXPECT_TRUE(NotesACleanedName(report)) << b.name.substr(0, 80);
    }
    EXPECT_FALSE(HasControlCharacters(b.name));
    EXPECT_EQ(utf8::FirstMalformed(b.name), std::string::npos);
  }
}

}  // namespace

TEST(HostileNames, EveryReaderThenEveryWriterThenEveryReaderKeepTheEntries) {
  for (const HostileName& hostile : HostileNames()) {
    SCOPED_TRACE(hostile.what);
    // First reads: the files each reader takes, then the stack-up our own writers start from.
    std::vector<std::pair<std::string, Tstak>> firsts;
    for (const auto& [format, bytes] : FilesOf(hostile.name)) {
      SCOPED_TRACE("first read " + format);
      LoadReport report;
      Tstak read = ReadAs(format, bytes, report);
      const Tstak wanted = NamedStack(hostile.name);
      // KiCad adds the air above the board: its core is the dielectric of the material.
      if (format == "kicad") {
        const auto core = std::find_if(read.DielectricList.begin(), read.DielectricList.end(),
                                       [](const auto& d) { return d->erel == 4.4; });
        ASSERT_NE(core, read.DielectricList.end());
        EXPECT_DOUBLE_EQ((*core)->tane, 0.02);
        if ((*core)->name != hostile.name) {
          EXPECT_TRUE(NotesACleanedName(report)) << (*core)->name.substr(0, 80);
        }
      } else {
        Tstak dielectrics;
        for (const auto& d : wanted.DielectricList) {
          dielectrics.DielectricList.push_back(std::make_unique<TDielectric>(*d));
        }
        ExpectSameDielectrics(dielectrics, read, report);
      }
      firsts.emplace_back(format, std::move(read));
    }
    firsts.emplace_back("model", NamedStack(hostile.name));

    for (const auto& [source, stak] : firsts) {
      for (const interchange::Format& format : interchange::Formats()) {
        if (!format.write) continue;
        SCOPED_TRACE(source + " -> " + std::string(format.id));
        interchange::WriteResult result;
        try {
          interchange::BuildOutput(format, stak, {}, result);
        } catch (const interchange::ExportRefused&) {
          continue;  // nothing this format carries (no mappings)
        }
        const bool utf8Lf = result.xmlText || result.lfLines;
        const std::string text = result.lines.Joined(utf8Lf ? "\n" : "\r\n");
        for (std::string_view line : result.lines) {
          EXPECT_FALSE(HasControlCharacters(line));
          EXPECT_EQ(utf8::FirstMalformed(line), std::string_view::npos);
        }
        if (result.xmlText) {
          EXPECT_NO_THROW(interchange::ParseXml(text));
        }
        if (!format.read) continue;
        TextEncoding used;
        LoadReport report;
        // What the writer cleaned, it tells as the reader would.
        if (!result.message.empty()) report.Note(0, "writer: " + result.message);
        const Tstak back = ReadAs(std::string(format.id),
                                  utf8Lf ? text : EncodeText(text, result.encoding, used), report);
        ExpectSameDielectrics(stak, back, report);
        // Every metal and via comes back, named as written or cleaned with a note.
        EXPECT_EQ(back.MetalCount(), stak.MetalCount());
        if (format.id != "xml") {
          EXPECT_EQ(back.ViaCount(), stak.ViaCount());
        }
        for (size_t i = 0; i < std::min(back.MetalList.size(), stak.MetalList.size()); ++i) {
          EXPECT_DOUBLE_EQ(back.MetalList[i]->sigma, stak.MetalList[i]->sigma);
          EXPECT_DOUBLE_EQ(back.MetalList[i]->thickness, stak.MetalList[i]->thickness);
          // A project places its metals by polygons, and the export writes none.
          if (format.id != "son") {
            EXPECT_EQ(back.MetalList[i]->SonLevel, stak.MetalList[i]->SonLevel);
          }
          if (back.MetalList[i]->MetalName != stak.MetalList[i]->MetalName) {
            EXPECT_TRUE(NotesACleanedName(report)) << back.MetalList[i]->MetalName.substr(0, 80);
          }
        }
      }
    }
  }
}
