/*
 * Tests for the format registry and for exporting a document. The registry's choosers map a path's
 * final extension, in any letter case, to a reader or a writer, or to none, and build the file
 * dialogs' filters. ChooseExport turns a typed name and a selected dialog entry into an entry and
 * a path. Writing and loading are checked end to end through temporary files, and every writer is
 * checked to leave its stack-up unchanged. ExportProposal and QuestionBeforeExport are checked for
 * the name an export offers and the question asked before it writes.
 */
#include "interchange/format_registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "interchange/document_export.h"
#include "model/document.h"
#include "model/stak.h"
#include "model/stak_edits.h"
#include "model/text_file.h"
#include "stak_state.h"
#include "test_support.h"

using namespace interchange;

// Only the part after the last slash counts, and only its last extension: "layout.stak.bak" has no
// reader, while "designs.stak/coupler.son" reads as Sonnet.
TEST(FormatRegistry, ChooseReaderTakesTheFileNamesOwnExtensionInAnyLetterCase) {
  struct Case {
    const char* name;
    // A null id marks a name that must get no reader at all.
    const char* id;  // nullptr: no reader
  } cases[] = {
      {"/a/layout.stak", "stak"},
      {"LAYOUT.STAK", "stak"},
      {"layout.stak.bak", nullptr},
      {"x.slm.son", "son"},
      {"coupler.stakeholder.son", "son"},
      {"designs.stak/coupler.son", "son"},
      {"designs.son/readme", nullptr},
      {"B.Kicad_Pcb", "kicad"},
      {"x.son", "son"},
      {"x.txt", nullptr},
      {"x.lay", nullptr},  // written only
      {"noext", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Format* format = ChooseReader(c.name);
    if (!c.id) {
      EXPECT_EQ(format, nullptr);
    } else {
      ASSERT_NE(format, nullptr);
      EXPECT_EQ(format->id, c.id);
    }
  }
}

// Writers also judge only the last extension, so "x.son.txt" has none. A format that is only read,
// such as .slm, has no writer.
TEST(FormatRegistry, ChooseWriterTakesTheLastExtensionInAnyLetterCase) {
  struct Case {
    const char* path;
    const char* id;
  } cases[] = {
      {"out.stak", "stak"},     {"OUT.SON", "son"},    {"a.b/c.lay", "lay"},
      {"c.LYR", "lyr"},         {"page.html", "html"}, {"x.son.txt", nullptr},
      {"noext", nullptr},       {"a.son/b", nullptr},  {"in.slm", nullptr},  // read only
      {"B.KICAD_PCB", "kicad"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const Format* format = ChooseWriter(c.path);
    if (!c.id) {
      EXPECT_EQ(format, nullptr);
    } else {
      ASSERT_NE(format, nullptr);
      EXPECT_EQ(format->id, c.id);
    }
  }
}

// The filters are label|pattern pairs joined by bars. Only their start is compared, so formats
// added later may follow it without breaking the test.
TEST(FormatRegistry, DialogFiltersKeepTheEditorsTextsAndAddNewFormatsAtTheEnd) {
  struct Case {
    FileDialog dialog;
    std::string start;
  } cases[] = {
      {FileDialog::Open,
       "All supported files|*.stak;*.son;*.slm;*.xml;*.kicad_pcb|Stakwise stack-up|*.stak|Sonnet "
       "models |*.son|Agilent substrate files|*.slm"},
      {FileDialog::Import, "Agilent substrate file|*.slm|Sonnet project|*.son"},
      {FileDialog::Export,
       "Sonnet 13.52 project |*.son|Sonnet 12.52 project |*.son|GDSII layer mapping|*.lay|DXF "
       "layer mapping|*.lyr|Documentation|*.html"},
  };
  for (const Case& c : cases) {
    const std::string filter = DialogFilter(c.dialog);
    EXPECT_EQ(filter.substr(0, c.start.size()), c.start);
  }
  // The two Sonnet export entries share the pattern *.son and differ only in their variant, 13
  // before 12.
  const auto exports = DialogChoices(FileDialog::Export);
  ASSERT_GE(exports.size(), 5u);
  EXPECT_EQ(exports[0].variant, 13);
  EXPECT_EQ(exports[1].variant, 12);
}

// Entries are 1-based. A recognised extension picks its format's entry, and a missing one appends
// the selected entry's extension. With "/w/rf_edit.son" and HTML (5) selected, the first Sonnet
// entry (1) is chosen, but a selected Sonnet 12 (2) is kept.
TEST(FormatRegistry, ATypedExtensionChoosesTheExportAndAnUnknownOneIsRefused) {
  // Entries: 1 Sonnet 13, 2 Sonnet 12, 3 GDSII map, 4 DXF map, 5 HTML, 6 XML, ...
  struct Case {
    std::string typed;
    int selected;
    // A refused name also gets an empty path.
    int entry;  // 0: refused
    std::string path;
  } cases[] = {
      {"/w/rf_edit.xml", 1, 6, "/w/rf_edit.xml"},
      {"/w/RF_EDIT.XML", 1, 6, "/w/RF_EDIT.XML"},
      {"/w/rf_edit", 1, 1, "/w/rf_edit.son"},
      {"/w/rf_edit.son", 2, 2, "/w/rf_edit.son"},  // the selected Sonnet version stays
      {"/w/rf_edit.son", 5, 1, "/w/rf_edit.son"},
      {"/w/map.lyr", 3, 4, "/w/map.lyr"},
      {"/w/v1.2/map", 3, 3, "/w/v1.2/map.lay"},  // a dot in a folder is no extension
      {"/w/.hidden", 5, 5, "/w/.hidden.html"},
      {"/w/x13.txt", 1, 0, ""},
      {"/w/board.v2", 6, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const ExportChoice choice = ChooseExport(c.typed, c.selected);
    EXPECT_EQ(choice.entry, c.entry);
    EXPECT_EQ(choice.path, c.path);
    if (c.entry == 0) {
      // The error names only the file, not its folder. If there were no slash, rfind's npos plus
      // one would wrap to 0 and take the whole string.
      const std::string name = c.typed.substr(c.typed.rfind('/') + 1);
      // A refused name's message begins "name: " and then lists every writable extension.
      EXPECT_EQ(choice.error.substr(0, name.size() + 2), name + ": ");
      for (const char* ext : {".son", ".lay", ".lyr", ".html", ".xml", ".lyp"}) {
        EXPECT_NE(choice.error.find(ext), std::string::npos) << choice.error;
      }
    } else {
      EXPECT_EQ(choice.error, "");
    }
  }
}

// Checks that the registry's table holds together, so a format added to it cannot clash with
// another.
TEST(FormatRegistry, EveryFormatIsConsistent) {
  std::set<std::string_view> ids;
  for (const Format& format : Formats()) {
    SCOPED_TRACE(format.id);
    // The insert fails on a duplicate id.
    EXPECT_TRUE(ids.insert(format.id).second);
    EXPECT_TRUE(format.read || format.write);
    ASSERT_FALSE(format.extensions.empty());
    for (std::string_view ext : format.extensions) {
      EXPECT_EQ(ext.front(), '.');
      // A writer must win ChooseWriter for each of its extensions, so two writers cannot share an
      // extension. A format that only reads must never be chosen as a writer.
      EXPECT_EQ(ChooseWriter(std::string("x") + std::string(ext)),
                format.write ? &format : nullptr);
    }
    for (const DialogEntry& entry : format.dialogEntries) {
      // Only readers are opened and only other formats' writers are exported to.
      if (entry.dialog == FileDialog::Export) {
        EXPECT_TRUE(format.write && !format.native) << entry.label;
      } else {
        EXPECT_TRUE(format.read) << entry.label;
      }
    }
    // FormatById must hand back the table's own entry, not a copy, and throw out_of_range on an
    // unknown id.
    EXPECT_EQ(&FormatById(format.id), &format);
  }
  EXPECT_THROW(FormatById("nope"), std::out_of_range);
}

TEST(FormatRegistry, WriteStackupFileWritesExactlyThePathOrNothing) {
  test_support::TempDir dir;
  model::Tstak stak;
  auto d = model::TDielectric::CreateFromScratch();
  d->thickness = 100;
  stak.DielectricList.push_back(std::move(d));
  WriteOptions options;
  const std::string native = dir.file("x.data");
  // The native writer keeps the given path exactly, even with a foreign extension such as ".data".
  WriteResult written = WriteStackupFile(FormatById("stak"), stak, native, options);
  EXPECT_EQ(written.lines.size(), 1u);
  // One dielectric gives one line ending in CR LF, with the default name "new".
  EXPECT_EQ(test_support::ReadBytes(native), "DIEL 100 1 1 0 0 0 \"new\"\r\n");
  // Nothing to map: refused before anything is written.
  EXPECT_THROW(WriteStackupFile(FormatById("lay"), stak, dir.file("x.lay"), options),
               ExportRefused);
  // Only the native file exists, so the refused GDSII map created no file.
  EXPECT_EQ(dir.count(), 1u);
}

TEST(FormatRegistry, EveryWriterLeavesTheStackupAsItIs) {
  // A via whose tail is written with defaults, and metals on levels the derived lists no longer
  // show: a writer that repaired or recomputed would change the stack-up it was given.
  model::Tstak stak;
  model::LayerNameIndex index;
  for (const char* line : {
           "DIEL 100 4.4 1 0.02 0 0 \"Core\"",
           "DIEL 50 3 1 0 0 0 \"Pre\"",
           "DIEL 200 1 1 0 0 0 \"Air\"",
           "METAL M1 0 0 0 0 0 1 \"Cu\" 0 \"ThickMetalModel\" 58000000 35 0 2 \"Default\"",
           "METAL M2 0 0 0 0 0 2 \"Cu\" 1 \"Normal\" 58000000 0 0 2 \"Default\"",
           "VIA V1 0 0 0 0 0 3 \"Cu\" 0 1 \"Volume\" 58000000 10 0 2 \"Default\"",
           "GDSLAYER M1 17",
           "DXFLAYER V1 \"VIA ONE\"",
       }) {
    stak.ParseStakString(line, &index);
  }
  ASSERT_EQ(stak.ViaCount(), 1);
  // The dependencies are computed first and then made stale on purpose. This way any writer that
  // recomputed them would show up in the comparison with the snapshot.
  stak.SetDependencies();
  stak.ViaList[0]->pads.clear();
  stak.ViaList[0]->fillfactor = 0;
  // This moves the second metal onto level "0", the same level as the first.
  stak.MetalList[1]->SonLevel = "0";
  // The snapshot is taken after the edits above, so it holds the broken state as given.
  const test_support::StakState before = test_support::StateOf(stak);
  int writers = 0;
  for (const Format& format : Formats()) {
    if (!format.write) continue;
    SCOPED_TRACE(std::string(format.id));
    WriteOptions options;
    options.shownPath = "/x/out";
    WriteResult result;
    // Both metals on one level: no board of two copper layers.
    if (format.id == "kicad") {
      // A refused KiCad export must leave the stack-up untouched too.
      EXPECT_THROW(BuildOutput(format, stak, options, result), ExportRefused);
      test_support::ExpectSameState(before, stak);
      continue;
    }
    BuildOutput(format, stak, options, result);
    EXPECT_FALSE(result.lines.empty());
    test_support::ExpectSameState(before, stak);
    ++writers;
  }
  // At least eight writers other than KiCad must have run.
  EXPECT_GE(writers, 8);
}

// The extension is matched in upper case as well, and the unknown BOGUS line is kept in the text
// with one note.
TEST(FormatRegistry, LoadStackupFileChoosesReadsAndBringsTheDerivedDataUpToDate) {
  test_support::TempDir dir;
  const std::string native = dir.file("board.STAK");
  test_support::WriteBytes(native,
                           "DIEL 100 4.4 1 0 0 0 \"Core\"\r\nDIEL 10 1 1 0 0 0 \"Air\"\r\n"
                           "METAL M1 0 0 0 0 0 1 \"Cu\" 0 \"Normal\" INF 0 0 2 \"Default\"\r\n"
                           "BOGUS line\r\n");
  model::Tstak stak;
  ReadResult result;
  LoadStackupFile(native, stak, result, true);
  ASSERT_NE(result.format, nullptr);
  EXPECT_EQ(result.format->id, "stak");
  EXPECT_EQ(result.text.size(), 4u);
  // These counts and zmax only come out right if the derived data was rebuilt after reading.
  EXPECT_EQ(stak.DielectricList[0]->GetMetalCountOnLevel(), 1);
  EXPECT_GT(stak.DielectricList[0]->zmax, 0);
  EXPECT_EQ(result.report.notes.size(), 1u);  // the unknown keyword

  // No reader for the name: nothing is read, and the message lists what can be read.
  const std::string text = dir.file("board.txt");
  test_support::WriteBytes(text, "DIEL 1 1 1 0 0 0 \"x\"\r\n");
  model::Tstak none;
  ReadResult refused;
  try {
    LoadStackupFile(text, none, refused, true);
    ADD_FAILURE() << "read a .txt file";
  } catch (const NoReader& e) {
    // The NoReader message must quote the list of readable extensions word for word.
    EXPECT_NE(std::string(e.what()).find(ReadableExtensions()), std::string::npos);
  }
  // After a refusal, the result, the stack-up and the text are all left empty.
  EXPECT_EQ(refused.format, nullptr);
  EXPECT_EQ(none.DielectricCount(), 0);
  EXPECT_TRUE(refused.text.empty());
}

// "_export" is added when the plain extension-less name would match the project that was imported,
// so an export cannot overwrite its own source.
TEST(DocumentExport, ProposesItsOwnNameButNeverTheFileItCameFrom) {
  const struct {
    const char* fileName;
    const char* importSource;
    const char* proposal;
  } cases[] = {
      {"/w/board.stak", "", "/w/board"},
      {"/w/board.son", "/w/board.son", "/w/board_export"},   // would be the project read
      {"/w/board.stak", "/w/board.son", "/w/board_export"},  // saved as .stak after an import
      {"/w/board.stak", "/w/other.son", "/w/board"},
      {"unnamed1", "", "unnamed1"},
      {"/w.d/plain", "", "/w.d/plain"},  // a folder's dot is no extension
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExportProposal(c.fileName, c.importSource), c.proposal) << c.fileName;
  }
}

TEST(DocumentExport, AsksBeforeLosingAProjectsGeometryOrAFileTheDialogDidNotAskAbout) {
  test_support::TempDir dir;
  const std::string project = dir.file("coupler.son"), plain = dir.file("plain.son");
  std::filesystem::copy_file(std::string(STAKWISE_TEST_DATA) + "/son/v16_mm_variables.son",
                             project);
  test_support::WriteBytes(plain, "x");
  using Kind = ExportQuestion::Kind;
  // A target that does not exist yet needs no question.
  EXPECT_EQ(QuestionBeforeExport(dir.file("new.son"), dir.file("new")).kind, Kind::None);
  // This copies a real project from the test data, so the file holds geometry that an export would
  // drop.
  const ExportQuestion geometry = QuestionBeforeExport(project, project);
  EXPECT_EQ(geometry.kind, Kind::Geometry);
  EXPECT_NE(geometry.text.find("coupler.son holds "), std::string::npos) << geometry.text;
  EXPECT_NE(geometry.text.find("that an export does not keep"), std::string::npos);
  // The dialog asked about the typed name itself; a name that gained an extension it did not.
  EXPECT_EQ(QuestionBeforeExport(plain, plain).kind, Kind::None);
  // The dialog asked only about "plain", not about "plain.son" with its added extension, so the
  // overwrite must be confirmed here.
  const ExportQuestion replace = QuestionBeforeExport(plain, dir.file("plain"));
  EXPECT_EQ(replace.kind, Kind::Replace);
  EXPECT_EQ(replace.text, "plain.son already exists.\nDo you want to replace it?");
}

TEST(DocumentExport, WritesUnderTheFormatsExtensionAndKeepsTheTextAlsoWhenTheWriteFails) {
  test_support::TempDir dir;
  model::Document doc(dir.file("board.stak"));
  // The edit reports success with no entry to select, so the document now holds one dielectric to
  // export.
  doc.Apply("Add", [](model::Tstak& s) {
    auto d = std::make_unique<model::TDielectric>();
    d->thickness = 100;
    d->erel = 4.4;
    d->name = "Core";
    s.DielectricList.push_back(std::move(d));
    return model::EditResult{true, {}, model::EntryRef{}};
  });
  // "summary" gains the format's ".html" extension.
  const WriteResult written =
      ExportDocument(doc, FormatById("html"), WriteOptions{}, dir.file("summary"));
  EXPECT_EQ(written.path, dir.file("summary.html"));
  EXPECT_FALSE(test_support::ReadBytes(dir.file("summary.html")).empty());
  // The lines written become the document's import text.
  EXPECT_EQ(doc.ImportText().Joined("\n"), written.lines.Joined("\n"));

  // Onto a folder: the write fails, the text built is still the document's to show.
  std::filesystem::create_directories(dir.file("taken.html"));
  // The import text is cleared first, so the check below proves the failed export set it again.
  doc.SetImportText({});
  EXPECT_THROW(ExportDocument(doc, FormatById("html"), WriteOptions{}, dir.file("taken.html")),
               model::FileError);
  // The export builds its text before writing, so the text survives even when writing onto a
  // folder throws FileError.
  EXPECT_FALSE(doc.ImportText().empty());
}
