// A project read from its file through a small buffer gives what the same text read whole
// gives: the stack-up, the note, the load notes with their lines, and an error with its line.
// Tiny pieces put every boundary of the buffer into every line, line end and keyword.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "interchange/import_son.h"
#include "model/stak.h"
#include "model/stak_file.h"
#include "model/text_file.h"
#include "test_support.h"

namespace {

const std::string kData = STAKWISE_TEST_DATA "/son/";

// Everything a read leaves, as one text to compare.
std::string Outcome(model::Tstak& stak, const std::string& note, const model::LoadReport* report) {
  model::TextLines text;
  model::BuildStakText(stak, text);
  std::string out = note + "\n" + text.Joined("\n");
  if (report) {
    for (const model::Finding& f : report->notes) {
      out += "note " + std::to_string(f.line) + " " + f.message + "\n";
    }
    for (const auto* list :
         {&report->lines.dielectrics, &report->lines.metals, &report->lines.vias}) {
      out += "lines";
      for (int line : *list) out += " " + std::to_string(line);
      out += "\n";
    }
  }
  return out;
}

template <class Read>
std::string ReadWith(bool notes, const Read& read) {
  model::Tstak stak;
  model::LoadReport report;
  try {
    const std::string note = read(stak, notes ? &report : nullptr);
    return Outcome(stak, note, notes ? &report : nullptr);
  } catch (const std::exception& e) {
    return std::string("error: ") + e.what() + "\n" + Outcome(stak, "", notes ? &report : nullptr);
  }
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The same text with every line end spelled `eol`.
std::string WithLineEnds(const std::string& text, std::string_view eol) {
  return ReplaceAll(ReplaceAll(ReplaceAll(text, "\r\n", "\n"), "\r", "\n"), "\n", eol);
}

std::vector<std::pair<std::string, std::string>> Projects() {
  std::vector<std::pair<std::string, std::string>> projects;
  for (const std::string& folder : {kData, kData + "notes/"}) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().extension() != ".son") continue;
      projects.emplace_back(entry.path().filename().string(),
                            test_support::ReadBytes(entry.path().string()));
    }
  }
  EXPECT_GE(projects.size(), 15u);
  // Line ends of each kind, a Windows-1252 name, a byte-order mark (read whole), blanks
  // before a keyword, a line longer than many pieces, and a project that ends in a lone CR.
  const std::string base = test_support::ReadBytes(kData + "v16_mm_variables.son");
  for (std::string_view eol : {"\n", "\r", "\r\n"}) {
    projects.emplace_back("line ends", WithLineEnds(base, eol));
  }
  projects.emplace_back("code page", ReplaceAll(base, "Sapphire", "Saphir\xE9 \x80"));
  projects.emplace_back("marked", "\xEF\xBB\xBF" + ReplaceAll(base, "Sapphire", "Saphir\xC3\xA9"));
  projects.emplace_back("indented END", ReplaceAll(base, "\nEND\n", "\n \t END \n"));
  projects.emplace_back(
      "long line", ReplaceAll(base, "GEOVAR W= 0.3", "GEOVAR W= 0.3 " + std::string(5000, 'E')));
  projects.emplace_back("lone CR at the end", WithLineEnds(base, "\r"));
  projects.back().second.pop_back();
  projects.back().second += "\r";
  projects.emplace_back("cut in a record", base.substr(0, base.find("BRI POLY") + 20));
  // Polygon heads long enough to be split sixteen bytes at a time: plain, quoted, with a third
  // field running past those bytes and with tabs; vertex lines with signs and exponents; each
  // line end, and no line end after the last END.
  const std::string polygons =
      "MET \"A\" 1 NOR 5e7 0 1\nMET \"B\" 2 NOR 5e7 0 1\nLNG UM\nNUM 6\n"
      "1 4 0 N 1 1 100 100 0 0 0 Y\n-0.5 1E3\n1 1\nEND\n"
      "\"L 2\" 4 1 N 1 1 100 100 0 0 0 Y\n0 0\nEND\n"
      "3 4 000000000000001 N 1 1 100 100 0 0 0 Y\n0 0\nEND\n"
      "4\t4\t0\tN\t1\t1\t100\t100\t0 0 0 Y\nTLAYNAM L4 INH\n-1 -1\nEND\n"
      "MET POL\n5 4 1 N 1 1 100 100 0 0 0 Y\n2 2\n END\n"
      "VIA POLYGON\n6 4 0 V 1 1 100 100 0 0 0 Y\nTOLEVEL 7 NOCOVERS\n3 3\nEND";
  for (std::string_view eol : {"\n", "\r", "\r\n"}) {
    projects.emplace_back("polygons", WithLineEnds(polygons, eol));
  }
  // A vertex line where a record's first line is expected: its metal type is missing.
  projects.emplace_back("vertex for a head",
                        ReplaceAll(polygons, "\"L 2\" 4 1 N 1 1 100 100 0 0 0 Y", "-12.5 3.75"));
  return projects;
}

}  // namespace

TEST(SonStreamed, GivesWhatTheWholeTextGivesForEveryPieceSize) {
  test_support::TempDir dir;
  for (const auto& [name, bytes] : Projects()) {
    SCOPED_TRACE(name);
    const std::string path = dir.file("p.son");
    test_support::WriteBytes(path, bytes);
    for (bool notes : {false, true}) {
      SCOPED_TRACE(notes ? "with notes" : "without notes");
      const std::string whole = ReadWith(notes, [&](model::Tstak& stak, model::LoadReport* report) {
        model::TextEncoding encoding;
        const std::string text = model::DecodeText(bytes, encoding);
        return interchange::ImportSon(stak, std::string_view(text), path, report);
      });
      for (size_t piece : {1, 2, 3, 5, 8, 13, 64, 0}) {
        SCOPED_TRACE("piece " + std::to_string(piece));
        model::TextEncoding encoding = model::TextEncoding::Utf16LE;
        const std::string streamed = ReadWith(notes, [&](model::Tstak& stak, model::LoadReport* r) {
          return interchange::ImportSonFile(stak, path, r, encoding, piece);
        });
        EXPECT_EQ(streamed, whole);
        EXPECT_EQ(encoding, name == "marked" ? model::TextEncoding::Utf8Bom
                                             : model::TextEncoding::Windows1252);
      }
    }
  }
}

TEST(SonStreamed, KeepingTheTextReadsWhatTheWalkAndTheTextReaderRead) {
  // The text kept is the one buffer the walk ran over for ASCII files, read again whole for
  // others; either way the stack-up is the streamed walk's and the text ReadTextFile's, also
  // when the import fails.
  test_support::TempDir dir;
  std::vector<std::pair<std::string, std::string>> projects = Projects();
  projects.emplace_back("empty", "");
  projects.emplace_back("UTF-8 name", "NUM 1\n\"L\xC3\xA9\" 5 1 N\n0 0\nEND\n");
  for (const auto& [name, bytes] : projects) {
    SCOPED_TRACE(name);
    const std::string path = dir.file("p.son");
    test_support::WriteBytes(path, bytes);
    const model::TextFile read = model::ReadTextFile(path);
    for (bool notes : {false, true}) {
      SCOPED_TRACE(notes ? "with notes" : "without notes");
      const std::string streamed = ReadWith(notes, [&](model::Tstak& stak, model::LoadReport* r) {
        model::TextEncoding encoding;
        return interchange::ImportSonFile(stak, path, r, encoding);
      });
      for (size_t piece : {1, 5, 64, 0}) {
        SCOPED_TRACE("piece " + std::to_string(piece));
        model::TextFile kept;
        kept.encoding = model::TextEncoding::Utf16BE;
        kept.replacedLines = {7};
        const std::string walked = ReadWith(notes, [&](model::Tstak& stak, model::LoadReport* r) {
          return interchange::ImportSonFileKeepingText(stak, path, r, kept, piece);
        });
        EXPECT_EQ(walked, streamed);
        EXPECT_EQ(kept.lines.Text(), read.lines.Text());
        EXPECT_EQ(kept.lines.size(), read.lines.size());
        EXPECT_EQ(kept.encoding, read.encoding);
        EXPECT_EQ(kept.replacedLines, read.replacedLines);
      }
    }
  }
}

TEST(SonStreamed, AnErrorNamesTheLineAlsoWhenItsTextHasLeftTheBuffer) {
  // The NUM line lies far behind when the file ends short of its records.
  std::string text = "FTYP SONPROJ 16 ! Sonnet Project File\r\nGEO\r\nNUM 3\r\n";
  for (int i = 0; i < 2; ++i) {
    text += "0 5 -1 N 1 1 100 100 0 0 0 Y\r\n";
    for (int v = 0; v < 400; ++v) text += "1 2\r\n";
    text += "END\r\n";
  }
  test_support::TempDir dir;
  const std::string path = dir.file("short.son");
  test_support::WriteBytes(path, text);
  model::Tstak stak;
  model::TextEncoding encoding;
  try {
    interchange::ImportSonFile(stak, path, nullptr, encoding, 16);
    FAIL() << "no error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("line 3"), std::string::npos) << e.what();
  }
}
