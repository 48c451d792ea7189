// The document core: edit operations, undo and redo of the native text and every stored field,
// the changed flag around the saved state, loading, importing and saving.
#include "model/document.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/split_merge.h"
#include "model/stak_file.h"
#include "test_support.h"

using namespace model;

namespace {

// Joins the document's native lines with "\n", so comparisons cover the whole text.
std::string Text(const Document& doc) {
  return doc.StakText().Joined("\n");
}

// Sets only thickness, eps_r and name; every other field keeps the default of TDielectric.
TDielectric Layer(double thickness, double erel, const std::string& name) {
  TDielectric d;
  d.thickness = thickness;
  d.erel = erel;
  d.name = name;
  return d;
}

// Applies one edit that must change the document.
void Step(Document& doc, const std::string& name, const EditOperation& op) {
  // The edit must report a change with no error, and it must now sit on top of the undo stack
  // under its own name.
  const EditResult result = doc.Apply(name, op);
  ASSERT_TRUE(result.changed) << name;
  ASSERT_TRUE(result.error.empty()) << result.error;
  ASSERT_EQ(doc.UndoName(), name);
}

}  // namespace

TEST(DocumentSession, UndoGivesBackEveryEarlierTextAndRedoTheFinalOne) {
  Document doc("unnamed1.stak");
  // texts[0] holds the starting text, and texts[k] holds the text after the k-th step, whose name
  // is names[k-1].
  std::vector<std::string> texts{Text(doc)};
  std::vector<std::string> names;
  auto step = [&](const std::string& name, const EditOperation& op) {
    Step(doc, name, op);
    texts.push_back(Text(doc));
    names.push_back(name);
  };
  step("Add dielectric below",
       [](Tstak& s) { return InsertDielectric(s, 0, Layer(100, 4.4, "FR4")); });
  step("Add dielectric below",
       [](Tstak& s) { return InsertDielectric(s, 1, Layer(30, 3.0, "Core")); });
  step("Add dielectric above",
       [](Tstak& s) { return InsertDielectric(s, 0, Layer(5, 1.0, "Air")); });
  step("Add new metal here", [](Tstak& s) {
    TMetal m;
    m.SonLevel = "1";
    m.LayerName = "M1";
    m.thickness = 35;
    m.color = NewMetalColor(s);
    return AddMetal(s, m);
  });
  step("Add new via here", [](Tstak& s) {
    TVia v;
    // The via runs from layer 1 to layer 0, with both numbers written in the stack's own string
    // form.
    v.SonLevel = s.LayerNumberToString(1);
    v.SonToLevel = s.LayerNumberToString(0);
    v.LayerName = "V1";
    v.color = NewViaColor(s);
    return AddVia(s, v);
  });
  step("Split dielectric", [](Tstak& s) {
    // The split divides dielectric 1 equally and uses no metal.
    const SplitResult r = SplitDielectric(s, 1, {SplitMode::Equal, {}}, nullptr);
    return EditResult{r.split, r.error, {EntryKind::Dielectric, 1}};
  });
  step("Merge dielectrics", [](Tstak& s) {
    // Layers 2 and 3 are merged, with the confirmation callback always agreeing.
    const MergeResult r = MergeDielectrics(s, 2, 3, [](const std::string&) { return true; });
    return EditResult{r.outcome == MergeOutcome::Merged, r.error, {EntryKind::Dielectric, 2}};
  });
  step("Edit eps_r", [](Tstak& s) { return SetCell(s, 0, CellField::DielectricErel, "2.2"); });
  step("Delete metal", [](Tstak& s) { return RemoveMetal(s, 0); });
  // Each of the nine steps was recorded; none was merged or dropped.
  ASSERT_EQ(doc.StepCount(), 9u);

  // Undo walks from the last text back to texts[0]. Rebuilding the text from the restored stack
  // must give the same lines, so the restored stack and restored text agree.
  for (size_t i = texts.size() - 1; i > 0; --i) {
    ASSERT_TRUE(doc.CanUndo());
    EXPECT_EQ(doc.UndoName(), names[i - 1]);
    doc.Undo();
    EXPECT_EQ(Text(doc), texts[i - 1]) << "after undoing " << names[i - 1];
    EXPECT_EQ(BuildStakText(doc.Stak()).Joined("\n"), texts[i - 1]);
  }
  EXPECT_FALSE(doc.CanUndo());
  // Redo then replays the steps forward in the same order under the same names.
  for (size_t i = 1; i < texts.size(); ++i) {
    ASSERT_TRUE(doc.CanRedo());
    EXPECT_EQ(doc.RedoName(), names[i - 1]);
    doc.Redo();
    EXPECT_EQ(Text(doc), texts[i]);
  }
  EXPECT_FALSE(doc.CanRedo());
  EXPECT_EQ(Text(doc), texts.back());
}

TEST(DocumentUndo, RestoresFieldsTheNativeTextDoesNotCarry) {
  // An unplaced metal is written as a MATERIAL line without its layer name, fill type and
  // subsection limits; the table still shows them, so undo must give them back.
  Document doc;
  // These fields are set so that undo can be checked for restoring them, not only the thickness.
  TMetal m;
  m.LayerName = "M7";
  m.filltype = "Staircase";
  m.xmax = 40;
  m.son_index = 3;
  Step(doc, "Add metal", [&](Tstak& s) { return AddMetal(s, m); });
  // Undoing this second step returns to the state after AddMetal, which is restored from the
  // step's record rather than rebuilt.
  Step(doc, "Edit thickness",
       [](Tstak& s) { return SetCell(s, 0, CellField::MetalThickness, "2"); });
  doc.Undo();
  const TMetal& back = *doc.Stak().GetMetal(0);
  EXPECT_TRUE(SameStoredFields(back, m));
  EXPECT_EQ(back.LayerName, "M7");
  EXPECT_EQ(back.filltype, "Staircase");
  EXPECT_EQ(back.xmax, 40);
  EXPECT_EQ(back.son_index, 3);
}

TEST(DocumentUndo, TheTextAsReadComesBackAfterUndoingTheFirstEdit) {
  test_support::TempDir dir;
  const std::string path = dir.file("board.stak");
  // The file has CRLF endings, a free-text line and an unknown record. All of them survive in the
  // text as read.
  test_support::WriteBytes(path, "a line of free text\r\nDIEL 10 4 1 0 0 0 \"FR4\"\r\nNOPE 1\r\n");
  Document doc(path);
  doc.ReadStakFile(path);
  // Marking the document saved makes the state as read the saved state.
  doc.MarkSaved();
  const std::string asRead = Text(doc);
  // The text as read is kept line for line, with the line endings normalised to "\n".
  EXPECT_EQ(asRead, "a line of free text\nDIEL 10 4 1 0 0 0 \"FR4\"\nNOPE 1\n");
  Step(doc, "Edit thickness",
       [](Tstak& s) { return SetCell(s, 0, CellField::DielectricThickness, "12"); });
  // After an edit the text is rebuilt from the stack, so only the DIEL line is left.
  EXPECT_EQ(Text(doc), "DIEL 12 4 1 0 0 0 \"FR4\"\n");
  EXPECT_TRUE(doc.Changed());
  doc.Undo();
  // Undo brings back the exact text as read, and Changed clears because this is the saved state.
  EXPECT_EQ(Text(doc), asRead);
  EXPECT_FALSE(doc.Changed());
}

// Changed follows the position relative to the saved step. The saved state here has two layers, so
// one step either way makes the document changed.
TEST(DocumentUndo, ChangedFlagClearsExactlyAtTheSavedState) {
  test_support::TempDir dir;
  Document doc(dir.file("a.stak"));
  auto add = [&](double t) {
    Step(doc, "Add dielectric below",
         [t](Tstak& s) { return InsertDielectric(s, 0, Layer(t, 1, "d")); });
  };
  add(1);
  add(2);
  doc.SaveAs(dir.file("a.stak"));
  EXPECT_FALSE(doc.Changed());
  add(3);
  EXPECT_TRUE(doc.Changed());
  doc.Undo();
  EXPECT_FALSE(doc.Changed());
  doc.Undo();
  EXPECT_TRUE(doc.Changed());
  doc.Redo();
  EXPECT_FALSE(doc.Changed());
  doc.Redo();
  EXPECT_TRUE(doc.Changed());
  // A new edit after undoing past the save drops the saved state for good.
  doc.Undo();
  doc.Undo();
  // From the one-layer state, a new edit replaces the redo branch that held the saved state.
  add(4);
  doc.Undo();
  EXPECT_TRUE(doc.Changed());
  // After undoing once more, redo leads only to the new edit, so no path returns the document to
  // saved.
  EXPECT_FALSE(doc.CanRedo() && doc.AtSavedState());
}

TEST(DocumentUndo, EditsThatChangeNothingAreNoSteps) {
  Document doc;
  Step(doc, "Add dielectric below",
       [](Tstak& s) { return InsertDielectric(s, 0, Layer(100, 4.4, "FR4")); });
  // A copy of the only layer, used to replace it by an equal value.
  const TDielectric same = *doc.Stak().GetDielectric(0);
  struct Case {
    const char* what;
    EditOperation op;
    std::string error;
  } cases[] = {
      {"replace by an equal copy", [&](Tstak& s) { return ReplaceDielectric(s, 0, same); }, ""},
      {"insert past the end", [](Tstak& s) { return InsertDielectric(s, 5, Layer(1, 1, "x")); },
       ""},
      {"remove a missing metal", [](Tstak& s) { return RemoveMetal(s, 0); }, ""},
      {"move the only layer's metal", [](Tstak& s) { return MoveVia(s, 0, 1); }, ""},
      {"a bad number in a cell",
       [](Tstak& s) { return SetCell(s, 0, CellField::DielectricErel, "4,4"); },
       "Property error: eps_r of dielectric 0 \"FR4\": Cannot convert \"4,4\""},
      {"the cell's own text",
       [](Tstak& s) { return SetCell(s, 0, CellField::DielectricErel, "4.4"); }, ""},
      {"a split thicker than the layer",
       [](Tstak& s) {
         // A split thickness of the full 100 is refused with the error shown below.
         const SplitResult r = SplitDielectric(s, 0, {SplitMode::Value, "100"}, nullptr);
         return EditResult{r.split, r.error, {}};
       },
       "Split failed: specified split thickness larger than layer height"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case runs on the same document. A refused or no-op edit adds no step, so the count
    // stays at 1 under the first name.
    const EditResult r = doc.Apply("step", c.op);
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(doc.StepCount(), 1u);
    EXPECT_EQ(doc.UndoName(), "Add dielectric below");
  }
}

TEST(DocumentUndo, KeepsTheNewestStepsUpToItsLimit) {
  Document doc;
  Step(doc, "Add metal", [](Tstak& s) { return AddMetal(s, TMetal()); });
  // The loop makes kUndoLimit + extra - 1 edits, for kUndoLimit + extra steps in all. The oldest
  // extra steps fall off: the Add and edits 1 to 4. Undoing everything therefore stops at
  // thickness 4, which is extra - 1.
  const size_t extra = 5;
  for (size_t i = 1; i < Document::kUndoLimit + extra; ++i) {
    const std::string t = std::to_string(i);
    Step(doc, "Edit thickness",
         [&t](Tstak& s) { return SetCell(s, 0, CellField::MetalThickness, t); });
  }
  EXPECT_EQ(doc.StepCount(), Document::kUndoLimit);
  while (doc.CanUndo()) doc.Undo();
  EXPECT_EQ(doc.Stak().GetMetal(0)->thickness, static_cast<double>(extra - 1));
  // The saved (empty) state fell off the end: nothing left is unchanged.
  EXPECT_TRUE(doc.Changed());
}

TEST(DocumentImport, IsOneStepAndKeepsWhatWasReadBeforeAFailure) {
  test_support::TempDir dir;
  const std::string path = dir.file("p.son");
  test_support::WriteBytes(path, "line 1\nline 2\n");
  Document doc(path);
  // The reader adds one dielectric per text line, giving two here. Its returned string comes back
  // from ImportFile as the note.
  const std::string note = doc.ImportFile(path, [](Tstak& s, const TextLines& text) {
    for (size_t i = 0; i < text.size(); ++i)
      s.DielectricList.push_back(std::make_unique<TDielectric>());
    return std::string("map your metals");
  });
  // The import state becomes the saved state, so undoing past it marks the document changed.
  doc.MarkSaved();
  EXPECT_EQ(note, "map your metals");
  EXPECT_EQ(doc.ImportText().size(), 2u);
  EXPECT_EQ(doc.Stak().DielectricCount(), 2);
  EXPECT_EQ(doc.UndoName(), "Import");
  EXPECT_FALSE(doc.Changed());
  doc.Undo();
  EXPECT_EQ(doc.Stak().DielectricCount(), 0);
  EXPECT_TRUE(doc.Changed());
  doc.Redo();
  EXPECT_FALSE(doc.Changed());

  Document failing(path);
  // The reader adds a layer and then throws. The exception reaches the caller, yet the added layer
  // stays as an undoable step and the text stays shown.
  EXPECT_THROW(failing.ImportFile(path,
                                  [](Tstak& s, const TextLines&) -> std::string {
                                    s.DielectricList.push_back(std::make_unique<TDielectric>());
                                    throw std::runtime_error("bad count");
                                  }),
               std::runtime_error);
  EXPECT_EQ(failing.Stak().DielectricCount(), 1);
  EXPECT_TRUE(failing.CanUndo());
  EXPECT_EQ(failing.ImportText().size(), 2u);  // the text stays shown after a failure
  // A missing file throws FileError.
  EXPECT_THROW(failing.ImportFile(dir.file("missing.son"), nullptr), FileError);
}

// Lines of the check's findings: "line|message", lines 0 when not known.
std::vector<std::string> CheckLines(const Document& doc) {
  // Each finding becomes "line|message", in the order Check returns them.
  std::vector<std::string> out;
  for (const Finding& f : doc.Check()) out.push_back(std::to_string(f.line) + "|" + f.message);
  return out;
}

TEST(DocumentLoadNotes, ImportNotesPointIntoTheImportTextUntilAnExportReplacesIt) {
  Document doc("p.son");
  doc.Load([](Tstak& s, LoadedFile& file) {
    file.text = TextLines::FromText("head\nlayer\nodd\n");
    s.DielectricList.push_back(std::make_unique<TDielectric>());  // thickness 0: an error
    file.report.lines.dielectrics = {2};
    file.report.Note(3, "unknown record, line ignored");
  });
  const std::vector<std::string> asRead = CheckLines(doc);
  ASSERT_EQ(asRead.size(), 2u);
  EXPECT_EQ(asRead[0], "3|unknown record, line ignored");
  EXPECT_TRUE(asRead[1].starts_with("2|thickness 0")) << asRead[1];
  EXPECT_TRUE(doc.NotesInImportText());
  EXPECT_TRUE(doc.ReadTextShown());
  // Refresh leaves the import text alone, so the findings keep the same lines.
  doc.Refresh();  // builds the native text; the import text is untouched
  EXPECT_EQ(CheckLines(doc), asRead);

  doc.SetImportText(TextLines::FromText("exported\n"));
  EXPECT_FALSE(doc.ReadTextShown());
  const std::vector<std::string> afterExport = CheckLines(doc);
  ASSERT_EQ(afterExport.size(), 2u);
  EXPECT_EQ(afterExport[0], asRead[0]);  // a note keeps the line of the file as read
  EXPECT_TRUE(afterExport[1].starts_with("0|thickness 0")) << afterExport[1];
}

TEST(DocumentLoadNotes, NativeLinesHoldWhileTheTextIsAsRead) {
  test_support::TempDir dir;
  const std::string path = dir.file("a.stak");
  test_support::WriteBytes(path, "DIEL 0 4 1 0 0 0 \"Ox\"\r\nODD 1\r\n");
  Document doc(path);
  doc.ReadStakFile(path);
  EXPECT_FALSE(doc.NotesInImportText());
  EXPECT_TRUE(doc.ReadTextShown());
  ASSERT_EQ(doc.LoadNotes().size(), 1u);
  EXPECT_EQ(doc.LoadNotes()[0].line, 2);
  ASSERT_EQ(doc.Check().size(), 2u);
  EXPECT_EQ(doc.Check()[1].line, 1);

  // Any change rebuilds the native text, so findings lose their line, which reads 0.
  doc.Apply("Edit", [](Tstak& s) {
    s.DielectricList[0]->name = "Oxide";
    return EditResult{true, {}, {}};
  });
  EXPECT_FALSE(doc.ReadTextShown());
  EXPECT_EQ(doc.Check()[1].line, 0);
  doc.Undo();  // the text as read is back, and with it the lines
  EXPECT_TRUE(doc.ReadTextShown());
  EXPECT_EQ(doc.Check()[1].line, 1);
  // Refresh rebuilds the native text even without an edit, which also drops the lines.
  doc.Refresh();
  EXPECT_FALSE(doc.ReadTextShown());
  EXPECT_EQ(doc.Check()[1].line, 0);
}

TEST(DocumentSave, FailedWriteKeepsNameFlagAndSteps) {
  test_support::TempDir dir;
  Document doc("unnamed1.stak");
  EXPECT_TRUE(doc.NeedsName());
  Step(doc, "Add metal", [](Tstak& s) { return AddMetal(s, TMetal()); });
  test_support::WriteBytes(dir.file("file"), "x");
  // The path goes through a regular file, so the write fails with FileError. Name, changed flag
  // and steps stay as they were.
  EXPECT_THROW(doc.SaveAs(dir.file("file") + "/under.stak"), FileError);
  EXPECT_EQ(doc.FileName(), "unnamed1.stak");
  EXPECT_TRUE(doc.Changed());
  EXPECT_FALSE(doc.AtSavedState());
  doc.SaveAs(dir.file("board.stak"));
  EXPECT_EQ(doc.FileName(), dir.file("board.stak"));
  EXPECT_FALSE(doc.NeedsName());
  // A default metal is written as one MATERIAL line with CRLF.
  EXPECT_EQ(test_support::ReadBytes(dir.file("board.stak")),
            "MATERIAL \"NewMetal\" 0 0 0 0 1 \"ThickMetalModel\" INF 0 0 2\r\n");
}

// The cases show that only a final ".stak" in the file's own name, in either letter case, counts.
// A directory named .stak or an inner ".stak" does not, and a bare "unnamed3.stak" still needs a
// name, while "/unnamed/board.stak" does not.
TEST(DocumentSave, OnlyTheFilesOwnStakExtensionSavesWithoutAskingForAName) {
  struct Case {
    const char* name;
    bool needsName;
  } cases[] = {
      {"/a/board.stak", false},
      {"/a/BOARD.STAK", false},
      {"unnamed3.stak", true},
      {"/a/coupler.stakeholder.son", true},
      {"/a/designs.stak/coupler.son", true},
      {"/unnamed/board.stak", false},
      {"/a/board.stak.bak", true},
      {"/a/board", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Document(c.name).NeedsName(), c.needsName) << c.name;
  }
}

TEST(StakEdits, CellsAreCheckedLikeTheirDialogs) {
  struct Case {
    CellField field;
    std::string text;
    std::string error;  // empty: accepted
    std::string shown;  // CellEditText afterwards
  } cases[] = {
      {CellField::DielectricThickness, "12.5", "", "12.5"},
      {CellField::DielectricThickness, "", "", "0"},
      {CellField::DielectricThickness, "1e-3", "", "0.001"},
      {CellField::DielectricErel, "abc",
       "Property error: eps_r of dielectric 0 \"FR4\": Cannot convert \"abc\"", "4.4"},
      {CellField::DielectricSigma, "inf", "", "INF"},
      {CellField::DielectricMrel, "1.5", "", "1.5"},
      {CellField::DielectricTane, "0.02", "", "0.02"},
      {CellField::DielectricTanm, "x1",
       "Property error: tanm of dielectric 0 \"FR4\": Cannot convert \"x1\"", "0"},
      {CellField::DielectricThickness, "-5",
       "Property error: thickness of dielectric 0 \"FR4\": a thickness cannot be below 0 (-5)",
       "1"},
      {CellField::DielectricThickness, "nan",
       "Property error: thickness of dielectric 0 \"FR4\": Cannot convert \"nan\"", "1"},
      {CellField::DielectricName, "my \"core\" layer", "", "my__core__layer"},
      {CellField::MetalThickness, "35", "", "35"},
      {CellField::MetalThickness, "35µm",
       "Property error: thickness of metal \"Cu\": Cannot convert \"35µm\"", "0"},
      {CellField::MetalThickness, "-5",
       "Property error: thickness of metal \"Cu\": a thickness cannot be below 0 (-5)", "0"},
      {CellField::MetalSigma, "5.8e7", "", "58000000"},
      {CellField::MetalSigma, "1 2",
       "Property error: conductivity of metal \"Cu\": Cannot convert \"1 2\"", "INF"},
      {CellField::ViaSigma, "2e3", "", "2000"},
  };
  // Each case starts from a fresh stack: FR4 of thickness 1 with eps_r 4.4, metal Cu, and a via
  // with a non-default sigma.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Tstak s;
    InsertDielectric(s, 0, Layer(1, 4.4, "FR4"));
    TMetal metal;
    metal.MetalName = "Cu";
    AddMetal(s, metal);
    TVia via;
    via.sigma = 1e20;
    AddVia(s, via);
    // A change happens exactly when there is no error. A refused text leaves the old value shown;
    // for example, "-5" on thickness leaves "1".
    const EditResult r = SetCell(s, 0, c.field, c.text);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.changed, c.error.empty());
    // Accepted text is shown normalised. For example, "1e-3" becomes "0.001", "inf" becomes "INF",
    // and quotes and spaces in a name each become "_".
    EXPECT_EQ(CellEditText(s, 0, c.field), c.shown);
  }
}

TEST(StakEdits, EditableCellsByTableAndColumn) {
  // Table columns map to editable fields, and nullopt marks columns that cannot be edited.
  EXPECT_EQ(EditableCell(EntryKind::Dielectric, 0), std::nullopt);  // the index
  EXPECT_EQ(EditableCell(EntryKind::Dielectric, 1), CellField::DielectricThickness);
  EXPECT_EQ(EditableCell(EntryKind::Dielectric, 2), CellField::DielectricName);
  EXPECT_EQ(EditableCell(EntryKind::Dielectric, 5), std::nullopt);  // resistivity
  EXPECT_EQ(EditableCell(EntryKind::Dielectric, 8), CellField::DielectricTanm);
  EXPECT_EQ(EditableCell(EntryKind::Dielectric, 9), std::nullopt);
  EXPECT_EQ(EditableCell(EntryKind::Metal, 5), CellField::MetalThickness);
  EXPECT_EQ(EditableCell(EntryKind::Metal, 6), std::nullopt);  // sheet resistance
  EXPECT_EQ(EditableCell(EntryKind::Metal, 7), CellField::MetalSigma);
  EXPECT_EQ(EditableCell(EntryKind::Via, 6), CellField::ViaSigma);
  EXPECT_EQ(EditableCell(EntryKind::Via, 2), std::nullopt);
}

TEST(StakEdits, MoveAndRemoveStayInsideTheLists) {
  Tstak s;
  TMetal a, b;
  a.MetalName = "a";
  b.MetalName = "b";
  AddMetal(s, a);
  AddMetal(s, b);
  // Moving the first entry up, the last entry down, or an index past the count is refused, as is
  // removing index -1 or 2 from two metals.
  EXPECT_FALSE(MoveMetal(s, 0, -1).changed);
  EXPECT_FALSE(MoveMetal(s, 1, 1).changed);
  EXPECT_FALSE(MoveMetal(s, 2, -1).changed);
  const EditResult moved = MoveMetal(s, 0, 1);
  EXPECT_TRUE(moved.changed);
  // A successful move reports the entry at its new position.
  EXPECT_EQ(moved.entry, (EntryRef{EntryKind::Metal, 1}));
  EXPECT_EQ(s.GetMetal(0)->MetalName, "b");
  EXPECT_FALSE(RemoveMetal(s, -1).changed);
  EXPECT_FALSE(RemoveMetal(s, 2).changed);
  EXPECT_TRUE(RemoveMetal(s, 1).changed);
  EXPECT_EQ(s.MetalCount(), 1);
}

// Each change reaches every listener once, with what it was about: a refresh of derived data
// or an edit that changes nothing is no change, and the display is no entry.
TEST(DocumentListeners, HearEachChangeOnceWithWhatItWasAbout) {
  test_support::TempDir dir;
  const std::string native = dir.file("n.stak");
  {
    Document made(native);
    made.Apply("Add", [](Tstak& s) { return InsertDielectric(s, 0, Layer(5, 2, "n")); });
    made.SaveAs(native);
  }
  Document doc(dir.file("a.stak"));
  std::vector<unsigned> first, second;
  // Two listeners are registered, so each step is checked for reaching both of them identically.
  Subscription a = doc.Subscribe([&](const DocumentChange& c) { first.push_back(c.events); });
  Subscription b = doc.Subscribe([&](const DocumentChange& c) { second.push_back(c.events); });
  using E = DocumentEvent;
  // Turns a list of events into the bit mask that listeners receive.
  auto bits = [](std::initializer_list<E> events) { return DocumentChange(events).events; };
  const unsigned edit = bits({E::EntriesChanged, E::StateChanged});
  const struct {
    const char* what;
    std::function<void()> act;
    std::vector<unsigned> heard;
  } steps[] = {
      {"edit",
       [&] { Step(doc, "Add", [](Tstak& s) { return InsertDielectric(s, 0, Layer(1, 1, "d")); }); },
       {edit}},
      {"edit without change",
       [&] { doc.Apply("Nothing", [](Tstak&) { return EditResult{}; }); },
       {}},
      {"refresh", [&] { doc.Refresh(); }, {}},
      {"undo", [&] { doc.Undo(); }, {edit}},
      {"redo", [&] { doc.Redo(); }, {edit}},
      {"display", [&] { doc.SetDisplay(1, 2, 300); }, {bits({E::DisplayChanged})}},
      {"same display", [&] { doc.SetDisplay(1, 2, 300); }, {}},
      {"save", [&] { doc.SaveAs(dir.file("b.stak")); }, {bits({E::Saved, E::StateChanged})}},
      {"rename", [&] { doc.SetFileName(dir.file("c.stak")); }, {bits({E::StateChanged})}},
      {"recovered", [&] { doc.MarkUnsaved(); }, {bits({E::StateChanged})}},
      {"load",
       [&] { doc.ReadStakFile(native); },
       {bits({E::Loaded, E::EntriesChanged, E::StateChanged})}},
      {"open",
       [&] { doc.Open(native); },
       {bits({E::Loaded, E::EntriesChanged, E::DisplayChanged, E::Saved, E::StateChanged})}},
      {"reload",
       [&] { doc.Reload(); },
       {bits({E::Loaded, E::EntriesChanged, E::DisplayChanged, E::Saved, E::StateChanged})}},
      {"recover", [&] { doc.Recover(dir.file("r.stak")); }, {bits({E::StateChanged})}},
      {"save in place", [&] { doc.Save(); }, {bits({E::Saved, E::StateChanged})}},
  };
  // Each step clears both logs first. An empty expected list means the listener was not called at
  // all.
  for (const auto& step : steps) {
    first.clear();
    second.clear();
    step.act();
    EXPECT_EQ(first, step.heard) << step.what;
    EXPECT_EQ(second, step.heard) << step.what;
  }
}

// A listener goes with its subscription, also when it leaves while listeners are being called,
// and a subscription may outlive its document.
TEST(DocumentListeners, ASubscriptionEndsItsListenerAndMayOutliveTheDocument) {
  auto edit = [](Document& doc, double thickness) {
    doc.Apply("Add",
              [thickness](Tstak& s) { return InsertDielectric(s, 0, Layer(thickness, 1, "d")); });
  };
  auto doc = std::make_unique<Document>();
  int heardA = 0, heardB = 0;
  Subscription b;
  // Listener a runs before b, because b subscribes after it. Unsubscribing b from inside a
  // therefore keeps b from being called in that same round.
  Subscription a = doc->Subscribe([&](const DocumentChange&) {
    ++heardA;
    b.Unsubscribe();  // before b's turn: b is not called
  });
  b = doc->Subscribe([&](const DocumentChange&) { ++heardB; });
  EXPECT_TRUE(b.Active());
  edit(*doc, 1);
  EXPECT_EQ(heardA, 1);
  EXPECT_EQ(heardB, 0);
  EXPECT_FALSE(b.Active());
  {
    // This subscription ends when the block closes, so the next edit does not reach its listener.
    Subscription gone = doc->Subscribe([&](const DocumentChange&) { ++heardB; });
  }
  edit(*doc, 2);
  EXPECT_EQ(heardA, 2);
  EXPECT_EQ(heardB, 0);

  // Moved, the subscription still holds its listener. A document given a fresh value (a
  // reload) keeps its own listeners: they listen to that object.
  Subscription moved = std::move(a);
  edit(*doc, 4);
  EXPECT_EQ(heardA, 3);
  *doc = Document();
  edit(*doc, 5);
  EXPECT_EQ(heardA, 4);

  doc.reset();
  // With the document destroyed, Unsubscribe only marks the subscription inactive.
  moved.Unsubscribe();  // the document is gone: nothing to do, and nothing touched
  EXPECT_FALSE(moved.Active());
}

// Open replaces everything the document held, whatever it held; Reload is Open of its own file.
TEST(DocumentOpen, StartsAfreshFromTheFileAndKeepsWhatWasReadBeforeAFailure) {
  test_support::TempDir dir;
  const std::string native = dir.file("n.stak");
  test_support::WriteBytes(native, "DIEL 10 2 1 0 0 0 \"Top\"\r\nDIEL 20 3 1 0 0 0 \"Core\"\r\n");
  Document doc(dir.file("other.stak"));
  // An edit and an import source are set up first, so the test shows that Open clears both.
  Step(doc, "Add", [](Tstak& s) { return InsertDielectric(s, 0, Layer(1, 1, "old")); });
  doc.SetImportSource(dir.file("old.son"));
  doc.Open(native);
  EXPECT_EQ(doc.FileName(), native);
  EXPECT_EQ(doc.Stak().DielectricCount(), 2);
  EXPECT_EQ(doc.Stak().DielectricList[0]->name, "Top");
  // Open starts the document afresh: no undo steps, unchanged, no import source, and the file's
  // text.
  EXPECT_FALSE(doc.CanUndo());
  EXPECT_FALSE(doc.Changed());
  EXPECT_TRUE(doc.ImportSource().empty());
  EXPECT_EQ(Text(doc), "DIEL 10 2 1 0 0 0 \"Top\"\nDIEL 20 3 1 0 0 0 \"Core\"\n");

  // Another program changes the file; the edits since are dropped by a reload.
  Step(doc, "Add", [](Tstak& s) { return InsertDielectric(s, 0, Layer(1, 1, "mine")); });
  // The file is rewritten behind the document's back, and Reload reads it again, dropping the edit
  // just made.
  test_support::WriteBytes(native, "DIEL 888 2 1 0 0 0 \"Top\"\r\n");
  doc.Reload();
  ASSERT_EQ(doc.Stak().DielectricCount(), 1);
  EXPECT_EQ(doc.Stak().DielectricList[0]->thickness, 888);
  EXPECT_FALSE(doc.CanUndo());
  EXPECT_FALSE(doc.Changed());

  // A name that does not exist yet opens empty under that name, as a new document.
  doc.Open(dir.file("new.stak"));
  EXPECT_EQ(doc.Stak().DielectricCount(), 0);
  EXPECT_EQ(doc.FileName(), dir.file("new.stak"));
  EXPECT_FALSE(doc.Changed());

  // A reader that fails half way: what it read stays, listeners hear of the load, the error
  // goes on to the caller.
  const std::string bad = dir.file("bad.son");
  test_support::WriteBytes(bad, "x\n");
  // This document's reader appends a text line and a layer, then throws.
  Document failing({}, [](const std::string&, Tstak& s, LoadedFile& file) {
    file.text.append("x");
    s.DielectricList.push_back(std::make_unique<TDielectric>());
    throw std::runtime_error("bad.son:1: not a project");
  });
  int loads = 0;
  Subscription heard = failing.Subscribe([&](const DocumentChange& c) {
    if (c.Has(DocumentEvent::Loaded)) ++loads;
  });
  // The error reaches the caller, but listeners still hear Loaded once, and what was read stays
  // with the source name.
  EXPECT_THROW(failing.Open(bad), std::runtime_error);
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(failing.Stak().DielectricCount(), 1);
  EXPECT_EQ(failing.ImportText().size(), 1u);
  EXPECT_EQ(failing.ImportSource(), bad);

  // Recovered changes carry the name of the file they belong to and count as unsaved.
  doc.Recover(native);
  EXPECT_EQ(doc.FileName(), native);
  EXPECT_TRUE(doc.Changed());
}
