// The document window's editing commands, split and merge, driven as a user would.
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

#include "editor_test_support.h"
#include "model/stak_file.h"
#include "model/validate.h"
#include "test_support.h"
#include "ui/document/preview_form.h"
#include "ui/document/stak_form.h"

using editor_test::Accept;
using editor_test::Cancel;
using editor_test::EditorTest;
using ui::Answer;
using ui::TStakForm;

namespace {

// Types one of the three mappings into the metal or via dialog's single field.
template <typename Dialog>
void TypeMapping(Dialog* dialog, int choice, const QString& text) {
  // The choice index picks which mapping the single field edits; the session test uses 0 for the
  // layer name, 1 for the GDS layer and 2 for the DXF layer. LayerNameExit commits the text as
  // leaving the field would.
  dialog->LayerChoiceBox->setCurrentIndex(choice);
  dialog->LayerName->setText(text);
  dialog->LayerNameExit();
}

// Rows are one-based, as SetCurrentRow takes them. The selection range converts them to the
// table's zero-based rows and spans every column, so the top row is current and the selection runs
// down to the bottom row.
void SelectDielectricRows(TStakForm* doc, int topRow, int bottomRow) {
  QTableWidget* grid = doc->DielectricGrid;
  doc->SetCurrentRow(grid, topRow);
  grid->setRangeSelected(
      QTableWidgetSelectionRange(topRow - 1, 0, bottomRow - 1, grid->columnCount() - 1), true);
}

// A document holding the given native lines, with its tables filled.
TStakForm* Document(ui::TMainForm& frame, std::initializer_list<std::string_view> lines) {
  // The lines are added after opening, and MarkSaved makes them the saved state. The document
  // therefore starts unchanged, with the "Test change" undo step that the tests expect on the Undo
  // command.
  TStakForm* doc = frame.OpenDocument("unnamed1.stak");
  editor_test::AddLines(doc, lines);
  doc->document.MarkSaved();
  return doc;
}

// Metal levels come first, then each via as "from>to", both in list order, so one vector compares
// the placement of every entry.
std::vector<std::string> Levels(const model::Tstak& stak) {
  std::vector<std::string> levels;
  for (const auto& m : stak.MetalList) levels.push_back(m->SonLevel);
  for (const auto& v : stak.ViaList) levels.push_back(v->SonLevel + ">" + v->SonToLevel);
  return levels;
}

}  // namespace

TEST_F(EditorTest, NewEntriesTakeTheColourRules) {
  Start();
  TStakForm* doc = Document(*frame, {});
  // Fifty-three metals of colour 1 plus the added one make 54, and the new metal's colour wraps to
  // 0.
  for (int i = 0; i < 53; ++i)
    editor_test::AddLines(doc, {"MATERIAL \"m\" 0 0 0 0 1 \"Normal\" INF 0 0 2"});
  doc->PageControl1->setCurrentWidget(doc->MetalsSheet);
  prompts.onDialog = Accept;
  doc->Add1->trigger();
  ASSERT_EQ(doc->Stak().MetalCount(), 54);
  EXPECT_EQ(doc->Stak().MetalList.back()->color, 0);

  doc->PageControl1->setCurrentWidget(doc->ViasSheet);
  doc->Add1->trigger();
  // The first via added takes colour 37.
  ASSERT_EQ(doc->Stak().ViaCount(), 1);
  EXPECT_EQ(doc->Stak().ViaList[0]->color, 37);
  for (int i = 0; i < 16; ++i)
    editor_test::AddLines(doc, {"VMATERIAL \"v\" 0 0 0 1 \"Volume\" INF 10 100 \"Solid\""});
  doc->Add1->trigger();
  // The eighteenth via: 0 is the new metal's, 1 the materials'.
  EXPECT_EQ(doc->Stak().ViaList.back()->color, 2);
}

// Cancel in a dialog changes nothing: the document stays unchanged, its title clean and Undo
// off, also after the cross-section's double-click on an entry.
TEST_F(EditorTest, CancelAddsNothingAndLeavesTheDocumentUnchanged) {
  Start();
  TStakForm* doc =
      Document(*frame, {"DIEL 10 4 1 0 0 0 \"a\"",
                        "METAL M1 0 0 0 0 0 1 \"Cu\" 0 \"Normal\" INF 1 0 2 \"Default\""});
  doc->document.MarkSaved();
  // Cancel makes every dialog return rejected, so each of the nine commands below must open a
  // dialog and store nothing.
  prompts.onDialog = Cancel;
  struct Step {
    QWidget* tab;
    QAction* command;
  } steps[] = {{doc->MetalsSheet, doc->Add1},
               {doc->MetalsSheet, doc->AddClone},
               {doc->MetalsSheet, doc->Edit1},
               {doc->ViasSheet, doc->Add1},
               {doc->DielectricsSheet, doc->AddDielectricAbove1},
               {doc->DielectricsSheet, doc->AddDielectricBelow1},
               {doc->DielectricsSheet, doc->AddMetalHere},
               {doc->DielectricsSheet, doc->AddViaHere},
               {doc->DielectricsSheet, doc->Edit1}};
  for (const auto& step : steps) {
    doc->PageControl1->setCurrentWidget(step.tab);
    // UpdateActions refreshes the enabled state for the new tab, because the test does not wait
    // for the interface to go idle.
    doc->UpdateActions();
    ASSERT_TRUE(step.command->isEnabled()) << step.command->text().toStdString();
    step.command->trigger();
    EXPECT_FALSE(doc->document.Changed()) << step.command->text().toStdString();
    EXPECT_FALSE(doc->isWindowModified()) << step.command->text().toStdString();
    EXPECT_EQ(frame->EditUndo1->text(), "&Undo Test change") << step.command->text().toStdString();
  }
  // One dialog per step shows that no command finished without asking.
  EXPECT_EQ(prompts.dialogsShown.size(), std::size(steps));
  // A double-click on the drawn metal opens its dialog; Cancel leaves the title clean.
  doc->PreviewForm->selectedObject = {};
  doc->PreviewForm->DrawStackup();
  for (const auto& item : doc->PreviewForm->scene().aDrawingList) {
    if (!std::holds_alternative<const model::TMetal*>(item.theObject)) continue;
    // With nothing selected, a mouse-down at the middle of the first drawn metal selects it, and
    // the double-click then opens its dialog.
    doc->PreviewForm->DrawingMouseDown((item.xmin + item.xmax) / 2, (item.ymin + item.ymax) / 2);
    doc->PreviewForm->DrawingDblClick();
    break;
  }
  EXPECT_EQ(prompts.dialogsShown.size(), std::size(steps) + 1);
  EXPECT_FALSE(doc->document.Changed());
  EXPECT_FALSE(doc->isWindowModified());
  EXPECT_EQ(doc->Stak().DielectricCount(), 1);
  EXPECT_EQ(doc->Stak().MetalCount(), 1);
  EXPECT_EQ(doc->Stak().ViaCount(), 0);
  // Closing asks nothing.
  EXPECT_TRUE(doc->close());
  EXPECT_TRUE(prompts.Texts("yesnocancel").isEmpty());
}

// The Undo and Redo commands follow an edit at once, without waiting for the interface to go
// idle.
TEST_F(EditorTest, UndoAndRedoFollowTheDocumentAtOnce) {
  Start();
  TStakForm* doc = Document(*frame, {"DIEL 10 4 1 0 0 0 \"a\""});
  EXPECT_EQ(frame->EditUndo1->text(), "&Undo Test change");
  EXPECT_FALSE(frame->EditRedo1->isEnabled());
  // Row 1, column 1 of the dielectric table is the thickness of the first layer; the undo text
  // changes without any event processing.
  doc->CellEdited(model::EntryKind::Dielectric, 1, 1, QStringLiteral("12"));
  EXPECT_EQ(frame->EditUndo1->text(), "&Undo Edit thickness");
  EXPECT_TRUE(doc->isWindowModified());
  frame->EditUndo1->trigger();
  EXPECT_EQ(frame->EditUndo1->text(), "&Undo Test change");
  EXPECT_EQ(frame->EditRedo1->text(), "&Redo Edit thickness");
  EXPECT_TRUE(frame->EditRedo1->isEnabled());
  EXPECT_FALSE(doc->isWindowModified());
}

TEST_F(EditorTest, InsertingDielectricsKeepsEveryEntryOnItsLayer) {
  Start();
  TStakForm* doc =
      Document(*frame, {"DIEL 10 4 1 0 0 0 \"a\"", "DIEL 10 4 1 0 0 0 \"b\"",
                        "METAL M1 0 0 0 0 0 1 \"Cu\" 0 \"Normal\" INF 1 0 2 \"Default\"",
                        "VIA V1 0 0 0 0 0 1 \"Cu\" TOP 0 \"Normal\" INF 1 0 2 \"Default\""});
  prompts.onDialog = Accept;
  // Row 1 is the first layer, so the new layer goes in at index 0. Numbered levels shift down by
  // one while TOP stays: the metal goes from 0 to 1 and the via from TOP>0 to TOP>1.
  doc->SetCurrentRow(doc->DielectricGrid, 1);
  doc->AddDielectricAbove1->trigger();
  ASSERT_EQ(doc->Stak().DielectricCount(), 3);
  EXPECT_EQ(doc->Stak().GetDielectric(0)->name, "new");
  EXPECT_EQ(Levels(doc->Stak()), (std::vector<std::string>{"1", "TOP>1"}));

  // Below an empty row two rows under the last layer: nothing is inserted.
  doc->SetCurrentRow(doc->DielectricGrid, 5);
  doc->AddDielectricBelow1->trigger();
  EXPECT_EQ(doc->Stak().DielectricCount(), 3);
  // Row 3 is now the last layer, so the new one is appended at index 3.
  doc->SetCurrentRow(doc->DielectricGrid, 3);
  doc->AddDielectricBelow1->trigger();
  EXPECT_EQ(doc->Stak().DielectricCount(), 4);
  EXPECT_EQ(doc->Stak().GetDielectric(3)->name, "new");
}

// Add > Clone on the Dielectrics tab copies the current layer below it, as one undo step.
TEST_F(EditorTest, CloneOnTheDielectricsTabCopiesTheLayerBelowIt) {
  Start();
  TStakForm* doc = Document(*frame, {"DIEL 10 4 1 0.02 0 0 \"a\"", "DIEL 20 3 1 0 0 0 \"b\"",
                                     "METAL M1 0 0 0 0 0 1 \"Cu\" 0 \"Normal\" INF 1 0 2 "
                                     "\"Default\""});
  prompts.onDialog = Accept;
  doc->PageControl1->setCurrentWidget(doc->DielectricsSheet);
  doc->SetCurrentRow(doc->DielectricGrid, 1);
  ASSERT_TRUE(doc->AddClone->isEnabled());
  doc->AddClone->trigger();
  ASSERT_EQ(doc->Stak().DielectricCount(), 3);
  // The copy sits at index 1 with the same native text, "b" moves to index 2, and the metal on
  // level 0 keeps its level.
  EXPECT_EQ(doc->Stak().GetDielectric(1)->GetAsString(),
            doc->Stak().GetDielectric(0)->GetAsString());
  EXPECT_EQ(doc->Stak().GetDielectric(2)->name, "b");
  EXPECT_EQ(Levels(doc->Stak()), (std::vector<std::string>{"0"}));  // the metal stays on "a"
  // A single Undo removes the clone.
  doc->Undo1->trigger();
  EXPECT_EQ(doc->Stak().DielectricCount(), 2);
}

TEST_F(EditorTest, AddHereTakesTheLevelsOfTheCurrentLayer) {
  Start();
  prompts.onDialog = Accept;
  struct Case {
    int dielectrics;
    int row;
    std::string metalLevel, viaFrom, viaTo;
  } cases[] = {{6, 4, "3", "3", "2"}, {2, 1, "0", "0", "TOP"}, {1, 1, "0", "GND", "TOP"}};
  for (const auto& c : cases) {
    TStakForm* doc = Document(*frame, {});
    for (int i = 0; i < c.dielectrics; ++i) editor_test::AddLines(doc, {"DIEL 1 1 1 0 0 0 \"d\""});
    doc->SetCurrentRow(doc->DielectricGrid, c.row);
    doc->AddMetalHere->trigger();
    doc->AddViaHere->trigger();
    ASSERT_EQ(doc->Stak().MetalCount(), 1);
    ASSERT_EQ(doc->Stak().ViaCount(), 1);
    EXPECT_EQ(doc->Stak().MetalList[0]->SonLevel, c.metalLevel);
    EXPECT_EQ(doc->Stak().ViaList[0]->SonLevel, c.viaFrom);
    EXPECT_EQ(doc->Stak().ViaList[0]->SonToLevel, c.viaTo);
  }
}

TEST_F(EditorTest, MoveChangesOnlyTheOrderAndTheSelectionFollows) {
  Start();
  TStakForm* doc =
      Document(*frame, {"DIEL 10 4 1 0 0 0 \"a\"",
                        "METAL A 0 0 0 0 0 1 \"Cu\" 0 \"Normal\" INF 1 0 2 \"Default\"",
                        "METAL B 0 0 0 0 0 1 \"Cu\" 0 \"Normal\" INF 1 0 2 \"Default\"",
                        "METAL C 0 0 0 0 0 1 \"Cu\" 0 \"Normal\" INF 1 0 2 \"Default\""});
  doc->PageControl1->setCurrentWidget(doc->MetalsSheet);
  auto order = [&] {
    std::string names;
    for (const auto& m : doc->Stak().MetalList) names += m->LayerName;
    return names;
  };
  // Row 1 is the top metal, so MoveUp changes neither the order nor the document.
  doc->SetCurrentRow(doc->MetalGrid, 1);
  doc->MoveUp1->trigger();
  EXPECT_EQ(order(), "ABC");
  EXPECT_FALSE(doc->document.Changed());  // the top entry cannot move up
  doc->SetCurrentRow(doc->MetalGrid, 3);
  // Row 3 is the last metal, which cannot move down.
  doc->MoveDown1->trigger();
  EXPECT_EQ(order(), "ABC");
  doc->MoveUp1->trigger();
  EXPECT_EQ(order(), "ACB");
  // After C moves up, the current row follows it to row 2 and the cross-section selects it. Column
  // 2 of zero-based table row 1 shows its layer name.
  EXPECT_EQ(doc->CurrentRow(doc->MetalGrid), 2);
  EXPECT_EQ(doc->PreviewForm->selectedObject, drawing::StakObject(doc->Stak().GetMetal(1)));
  EXPECT_EQ(doc->MetalGrid->item(1, 2)->text(), "C");
}

TEST_F(EditorTest, EnablingRulesFollowTabRowAndSelection) {
  Start();
  TStakForm* doc =
      Document(*frame, {"DIEL 10 4 1 0 0 0 \"a\"", "DIEL 10 4 1 0 0 0 \"b\"",
                        "METAL A 0 0 0 0 0 1 \"Cu\" 0 \"Normal\" INF 1 0 2 \"Default\""});
  doc->PageControl1->setCurrentWidget(doc->MetalsSheet);
  // Row 3 lies past the only metal, so the commands that need an entry are off while Add and Split
  // stay on.
  doc->SetCurrentRow(doc->MetalGrid, 3);
  doc->UpdateActions();
  EXPECT_FALSE(doc->Edit1->isEnabled());
  EXPECT_FALSE(doc->Delete1->isEnabled());
  EXPECT_FALSE(doc->AddClone->isEnabled());
  EXPECT_TRUE(doc->Add1->isEnabled());
  EXPECT_TRUE(doc->Split1->isEnabled());  // whatever the metal row
  EXPECT_FALSE(doc->Merge1->isEnabled());

  doc->PageControl1->setCurrentWidget(doc->DielectricsSheet);
  SelectDielectricRows(doc, 1, 2);
  doc->UpdateActions();
  EXPECT_FALSE(doc->Edit1->isEnabled());
  EXPECT_FALSE(doc->Split1->isEnabled());
  EXPECT_TRUE(doc->Merge1->isEnabled());
  EXPECT_FALSE(doc->Add1->isEnabled());
  // With two layers selected only Merge is enabled; calling Delete directly reports an error and
  // deletes nothing.
  doc->Delete1Execute();
  EXPECT_EQ(prompts.Texts("error"), QStringList({"Select only one layer to delete"}));
  EXPECT_EQ(doc->Stak().DielectricCount(), 2);

  // The Import tab enables neither editing nor adding a layer.
  doc->PageControl1->setCurrentWidget(doc->ImportSheet);
  doc->UpdateActions();
  EXPECT_FALSE(doc->Edit1->isEnabled());
  EXPECT_FALSE(doc->AddDielectricBelow1->isEnabled());
}

TEST_F(EditorTest, SplitEquallyByValueAndFromTheMetalsTab) {
  Start();
  TStakForm* doc = Document(
      *frame, {"DIEL 10 4 1 0 0 0 \"top\"", "DIEL 20 4 1 0 0 0 \"mid\"",
               "DIEL 100 4.4 1 0.02 0 0 \"FR4\"", "DIEL 5 4 1 0 0 0 \"bottom\"",
               "METAL M1 0 0 0 0 0 1 \"Cu\" 2 \"ThickMetalModel\" INF 35 0 2 \"Default\""});
  ui::TSplitForm* split = frame->Objects().SplitForm;
  prompts.onDialog = Accept;
  // Accept keeps the split dialog's default, which halves the layer. FR4 at row 3 becomes two 50
  // µm layers, FR4_1 and FR4_2, with the same loss tangent, and the metal on level 2 moves to 3.
  doc->SetCurrentRow(doc->DielectricGrid, 3);
  doc->Split1->trigger();
  ASSERT_EQ(doc->Stak().DielectricCount(), 5);
  EXPECT_EQ(doc->Stak().GetDielectric(2)->name, "FR4_1");
  EXPECT_EQ(doc->Stak().GetDielectric(2)->thickness, 50);
  EXPECT_EQ(doc->Stak().GetDielectric(3)->name, "FR4_2");
  EXPECT_EQ(doc->Stak().GetDielectric(3)->tane, 0.02);
  EXPECT_EQ(doc->Stak().MetalList[0]->SonLevel, "3");
  // The table's current row and the cross-section's highlight show the same layer.
  auto sameLayerShown = [doc](int index) {
    const model::TDielectric* layer = doc->Stak().GetDielectric(index);
    EXPECT_EQ(doc->CurrentDielectric(), layer);
    EXPECT_TRUE(doc->PreviewForm->selectedObject == drawing::StakObject(layer));
  };
  sameLayerShown(3);

  // By value: the failures leave the stack-up as it was.
  struct Case {
    QString typed;
    QString error;
  } failures[] = {
      {"50", "Split failed: specified split thickness larger than layer height"},
      {"abc", "Split failed: Cannot convert \"abc\""},
      {"INF", "Split failed: specified split thickness larger than layer height"},
  };
  // Row 4 is FR4_2 of 50 µm. A split value equal to the layer or INF is refused as too large, and
  // unparsable text reports the conversion error; each case leaves five layers.
  for (const auto& f : failures) {
    prompts.asked.clear();
    prompts.onDialog = [&](QDialog* d) {
      split->ButtonValue->setChecked(true);
      split->SplitBottomValue->setText(f.typed);
      split->accept();
      return d->result();
    };
    doc->SetCurrentRow(doc->DielectricGrid, 4);
    doc->Split1->trigger();
    EXPECT_EQ(prompts.Texts("error"), QStringList({f.error}));
    EXPECT_EQ(doc->Stak().DielectricCount(), 5);
  }
  prompts.onDialog = [&](QDialog* d) {
    split->ButtonValue->setChecked(true);
    split->SplitBottomValue->setText("4");
    split->accept();
    return d->result();
  };
  // A value of 4 on the 10 µm top layer leaves 6 above and 4 below, so the value sets the lower
  // part. The metal's level moves from 3 to 4.
  doc->SetCurrentRow(doc->DielectricGrid, 1);
  doc->Split1->trigger();
  ASSERT_EQ(doc->Stak().DielectricCount(), 6);
  EXPECT_EQ(doc->Stak().GetDielectric(0)->thickness, 6);
  EXPECT_EQ(doc->Stak().GetDielectric(1)->thickness, 4);
  EXPECT_EQ(doc->Stak().MetalList[0]->SonLevel, "4");

  // From the Metals tab: the metal's layer (FR4_2, 50 µm), split at the 35 µm metal.
  bool metalAllowed = false;
  prompts.onDialog = [&](QDialog* d) {
    metalAllowed = split->ButtonMetal->isEnabled();
    split->ButtonMetal->setChecked(true);
    split->accept();
    return d->result();
  };
  doc->PageControl1->setCurrentWidget(doc->MetalsSheet);
  doc->SetCurrentRow(doc->MetalGrid, 1);
  // The metal sits on level 4, the bottom of FR4_2. Splitting at its 35 µm thickness gives 15
  // above and 35 below, switches to the Dielectrics tab and moves the metal to level 5.
  doc->Split1->trigger();
  EXPECT_TRUE(metalAllowed);
  EXPECT_EQ(doc->PageControl1->currentWidget(), doc->DielectricsSheet);
  ASSERT_EQ(doc->Stak().DielectricCount(), 7);
  EXPECT_EQ(doc->Stak().GetDielectric(4)->thickness, 15);
  EXPECT_EQ(doc->Stak().GetDielectric(5)->thickness, 35);  // as thick as the metal
  EXPECT_EQ(doc->Stak().MetalList[0]->SonLevel, "5");
  sameLayerShown(5);

  // A metal without a usable level splits nothing.
  editor_test::ChangeDocument(doc, [](model::Tstak& s) {
    model::TMetal m = *s.GetMetal(0);
    m.SonLevel = "GND";
    return model::ReplaceMetal(s, 0, m);
  });
  // Clearing the record first shows that the Split command opened no dialog at all.
  prompts.dialogsShown.clear();
  doc->PageControl1->setCurrentWidget(doc->MetalsSheet);
  doc->Split1->trigger();
  EXPECT_TRUE(prompts.dialogsShown.empty());
}

TEST_F(EditorTest, MergeComputesTheSeriesPermittivityAndRefusesInOrder) {
  Start();
  TStakForm* doc = Document(
      *frame, {"DIEL 10 2 1 0 0 0 \"a\"", "DIEL 30 6 1 0 0 0 \"b\"", "DIEL 5 3 1 0 0 0 \"c\""});
  SelectDielectricRows(doc, 1, 2);
  doc->Merge1->trigger();
  ASSERT_EQ(doc->Stak().DielectricCount(), 2);
  EXPECT_EQ(doc->Stak().GetDielectric(0)->name, "(merged)");
  EXPECT_EQ(doc->Stak().GetDielectric(0)->thickness, 40);
  // Series permittivity of a (10 µm, er 2) and b (30 µm, er 6): 40 / (10/2 + 30/6) = 4. The
  // thicknesses sum to 40, and the differing names give "(merged)".
  EXPECT_DOUBLE_EQ(doc->Stak().GetDielectric(0)->erel, 4);

  // The second layer differs in conductivity, the third in loss tangent: the last finding counts.
  TStakForm* refused = Document(
      *frame, {"DIEL 1 2 1 0 0 0 \"a\"", "DIEL 1 2 1 0 0 1E-7 \"b\"", "DIEL 1 2 1 0.01 0 0 \"c\""});
  SelectDielectricRows(refused, 1, 3);
  refused->Merge1->trigger();
  EXPECT_EQ(prompts.Texts("error"), QStringList({"Cannot merge: Different loss tangent"}));
  EXPECT_EQ(refused->Stak().DielectricCount(), 3);
}

TEST_F(EditorTest, MergeAsksBeforeUnmappingMetalsOnInnerLevels) {
  Start();
  TStakForm* doc =
      Document(*frame, {"DIEL 1 2 1 0 0 0 \"a\"", "DIEL 1 2 1 0 0 0 \"b\"",
                        "DIEL 1 2 1 0 0 0 \"c\"", "DIEL 1 2 1 0 0 0 \"d\"",
                        "METAL IN 0 0 0 0 0 1 \"Cu\" 0 \"Normal\" INF 1 0 2 \"Default\"",
                        "METAL OUT 0 0 0 0 0 1 \"Cu\" 2 \"Normal\" INF 1 0 2 \"Default\""});
  // Rows 1..3 cover a, b and c, whose inner faces 0 and 1 disappear. IN sits on 0, and OUT sits on
  // 2, the bottom face of c.
  SelectDielectricRows(doc, 1, 3);
  // Abort at the prompt cancels the whole merge.
  prompts.answers = {Answer::Abort};
  doc->Merge1->trigger();
  EXPECT_EQ(
      prompts.Texts("okabort"),
      QStringList({"Metal on merged dielectrics will be unmapped, do you want to continue?"}));
  EXPECT_EQ(doc->Stak().DielectricCount(), 4);
  prompts.answers = {Answer::Ok};
  SelectDielectricRows(doc, 1, 3);
  doc->Merge1->trigger();
  EXPECT_EQ(doc->Stak().DielectricCount(), 2);
  // IN loses its level, and OUT on the merged layer's bottom face now reads 0.
  EXPECT_EQ(Levels(doc->Stak()), (std::vector<std::string>{"", "0"}));
}

TEST_F(EditorTest, AFullSessionFromNewToReload) {
  Start();
  frame->FileNew1->trigger();
  TStakForm* doc = frame->GetActiveDocument();
  ASSERT_NE(doc, nullptr);

  // Three dielectrics, each typed into the dielectric dialog.
  const char* names[] = {"Air", "Core", "Prepreg"};
  const char* thick[] = {"500", "100", "50"};
  const char* eps[] = {"1", "4.4", "3.6"};
  int typed = 0;
  // Each dialog shown takes the next name, thickness and permittivity, in the order the three
  // layers are added.
  prompts.onDialog = [&](QDialog* d) {
    auto* dlg = static_cast<ui::TDielectricDialog*>(d);
    dlg->materialname->setText(names[typed]);
    dlg->thickness->setText(thick[typed]);
    dlg->erel->setText(eps[typed]);
    ++typed;
    dlg->btnOKClick();
    return d->result();
  };
  doc->AddDielectricBelow1->trigger();  // into the empty stack-up
  doc->SetCurrentRow(doc->DielectricGrid, 1);
  // Row 1 and then row 2 are the last layer at each add, so each new layer is appended below.
  doc->AddDielectricBelow1->trigger();
  doc->SetCurrentRow(doc->DielectricGrid, 2);
  doc->AddDielectricBelow1->trigger();
  ASSERT_EQ(doc->Stak().DielectricCount(), 3);

  // A metal on the bottom of the air, a via through the core, with layer names and mappings.
  prompts.onDialog = [&](QDialog* d) {
    if (auto* m = dynamic_cast<ui::TMetalDialog*>(d)) {
      // Typed names with blanks are stored with underscores, and the metal name follows the layer
      // name, as the checks below show.
      TypeMapping(m, 0, "TOP METAL");
      TypeMapping(m, 1, "1;0");
      TypeMapping(m, 2, "TOP COPPER");
      m->thickness->setText("35");
      m->btnOKClick();
    } else if (auto* v = dynamic_cast<ui::TViaDialog*>(d)) {
      TypeMapping(v, 0, "VIA1");
      TypeMapping(v, 1, "50");
      v->btnOKClick();
    }
    return d->result();
  };
  // Row 1 puts the metal on the bottom face of Air, level 0; row 2 runs the via through Core, from
  // 1 to 0.
  doc->SetCurrentRow(doc->DielectricGrid, 1);
  doc->AddMetalHere->trigger();
  doc->SetCurrentRow(doc->DielectricGrid, 2);
  doc->AddViaHere->trigger();
  ASSERT_EQ(doc->Stak().MetalCount(), 1);
  ASSERT_EQ(doc->Stak().ViaCount(), 1);
  EXPECT_EQ(doc->Stak().MetalList[0]->LayerName, "TOP_METAL");
  EXPECT_EQ(doc->Stak().MetalList[0]->MetalName, "TOP_METAL");

  // Split the core in two and merge the halves again.
  prompts.onDialog = Accept;
  doc->SetCurrentRow(doc->DielectricGrid, 2);
  doc->Split1->trigger();
  ASSERT_EQ(doc->Stak().DielectricCount(), 4);
  // Halving Core adds a layer below level 0, so the via now runs from 2 to 0 across both halves.
  // Merging rows 2 and 3 restores three layers.
  EXPECT_EQ(Levels(doc->Stak()), (std::vector<std::string>{"0", "2>0"}));
  SelectDielectricRows(doc, 2, 3);
  doc->Merge1->trigger();
  ASSERT_EQ(doc->Stak().DielectricCount(), 3);

  const QString path = files.filePath("session.stak");
  // The scripted save dialog returns this path, and the saved file is compared line by line below.
  prompts.files.push_back({path, 1});
  frame->FileSave1->trigger();
  EXPECT_FALSE(doc->document.Changed());
  // Only entries with a mapping give GDSLAYER and DXFLAYER lines; the via has a GDS mapping but no
  // DXF one.
  const std::vector<std::string> expected = {
      "DIEL 500 1 1 0 0 0 \"Air\"",
      "DIEL 100 4.4 1 0 0 0 \"Core\"",  // the halves of a split merge back into it
      "DIEL 50 3.6 1 0 0 0 \"Prepreg\"",
      "METAL TOP_METAL 0 0 0 0 0 1 \"TOP_METAL\" 0 \"ThickMetalModel\" INF 35 0 2 \"Default\"",
      "VIA VIA1 0 0 0 0 0 37 \"VIA1\" 1 0 \"Volume\" INF 10 0 2 \"Default\" \"PadsOff\" 100 "
      "\"Solid\" ",
      "GDSLAYER TOP_METAL 1;0",
      "GDSLAYER VIA1 50",
      "DXFLAYER TOP_METAL \"TOP COPPER\""};
  model::TextFile saved = model::ReadTextFile(path.toStdString());
  std::vector<std::string> lines(saved.lines.begin(), saved.lines.end());
  EXPECT_EQ(lines, expected);

  // Reopening reads the mapping lines back into the metal and via.
  TStakForm* reloaded = frame->OpenDocument(path);
  ASSERT_EQ(reloaded->Stak().MetalCount(), 1);
  ASSERT_EQ(reloaded->Stak().ViaCount(), 1);
  EXPECT_EQ(reloaded->Stak().MetalList[0]->DXFLayer, "TOP COPPER");
  EXPECT_EQ(reloaded->Stak().MetalList[0]->LayerName, "TOP_METAL");
  EXPECT_EQ(reloaded->Stak().MetalList[0]->SonLevel, "0");
  EXPECT_EQ(reloaded->Stak().ViaList[0]->SonLevel, "1");
  // Writing the reloaded stack-up gives the saved text again, so nothing is lost on the round
  // trip.
  EXPECT_EQ(model::BuildStakText(reloaded->document.Stak()).Joined(), saved.lines.Joined());
}

TEST_F(EditorTest, NewAndClonedEntriesTakeAColourNoOtherEntryHas) {
  Start();
  // The rules' first choices for the next metal (3) and via (37) are taken already.
  TStakForm* doc =
      Document(*frame, {"DIEL 10 4 1 0 0 0 \"a\"",
                        "METAL A 0 0 0 0 0 3 \"Cu\" 0 \"Normal\" INF 1 0 2 \"Default\"",
                        "METAL B 0 0 0 0 0 4 \"Cu\" 0 \"Normal\" INF 1 0 2 \"Default\"",
                        "VIA V 0 0 0 0 0 37 \"Cu\" TOP 0 \"Normal\" INF 1 0 2 \"Default\""});
  prompts.onDialog = Accept;
  doc->PageControl1->setCurrentWidget(doc->MetalsSheet);
  // Each new entry's row is the one selected afterwards.
  auto selected = [](QTableWidget* grid) {
    QList<int> rows;
    for (const QModelIndex& index : grid->selectionModel()->selectedRows()) rows << index.row();
    return rows;
  };
  // Colours 3 and 4 are taken by metals and 37 by the via, so the new metal gets 5, the metal
  // clone 6 and the via clone 38. Each new entry's row ends up selected.
  doc->Add1->trigger();
  ASSERT_EQ(doc->Stak().MetalCount(), 3);
  EXPECT_EQ(doc->Stak().MetalList.back()->color, 5);
  EXPECT_EQ(selected(doc->MetalGrid), QList<int>{2});
  doc->SetCurrentRow(doc->MetalGrid, 1);
  doc->AddClone->trigger();
  ASSERT_EQ(doc->Stak().MetalCount(), 4);
  EXPECT_EQ(doc->Stak().MetalList.back()->color, 6);  // 4 and 5 are taken
  EXPECT_EQ(selected(doc->MetalGrid), QList<int>{3});
  doc->PageControl1->setCurrentWidget(doc->ViasSheet);
  doc->SetCurrentRow(doc->ViaGrid, 1);
  doc->AddClone->trigger();
  ASSERT_EQ(doc->Stak().ViaCount(), 2);
  EXPECT_EQ(doc->Stak().ViaList.back()->color, 38);
  EXPECT_EQ(selected(doc->ViaGrid), QList<int>{1});
  doc->PageControl1->setCurrentWidget(doc->DielectricsSheet);
  doc->SetCurrentRow(doc->DielectricGrid, 1);
  // The layer added below row 1 is the second one, and its zero-based row 1 becomes the only
  // selected row.
  doc->AddDielectricBelow1->trigger();
  ASSERT_EQ(doc->Stak().DielectricCount(), 2);
  EXPECT_EQ(selected(doc->DielectricGrid), QList<int>{1});
}

TEST_F(EditorTest, MergeMovesViaEndsOnInnerLevelsAndNamesTheVias) {
  Start();
  TStakForm* doc =
      Document(*frame, {"DIEL 1 2 1 0 0 0 \"a\"", "DIEL 1 2 1 0 0 0 \"b\"",
                        "DIEL 1 2 1 0 0 0 \"c\"", "DIEL 1 2 1 0 0 0 \"d\"",
                        "VIA VIA_THRU 0 0 0 0 0 37 \"Cu\" TOP GND \"Normal\" INF 1 0 2 \"Default\"",
                        "VIA VIA_IN 0 0 0 0 0 38 \"Cu\" 1 GND \"Normal\" INF 1 0 2 \"Default\""});
  // VIA_IN starts on level 1, an inner face of a..c, so the prompt names it. VIA_THRU spans TOP to
  // GND and is not named.
  SelectDielectricRows(doc, 1, 3);
  prompts.answers = {Answer::Ok};
  doc->Merge1->trigger();
  EXPECT_EQ(prompts.Texts("okabort"),
            QStringList({"Via ends on merged dielectrics will move to the merged layer's faces "
                         "(\"VIA_IN\"), do you want to continue?"}));
  ASSERT_EQ(doc->Stak().DielectricCount(), 2);
  // Rows 1..3 are layers a..c: the inner end moved up to the merged layer's top face, and
  // nothing is left unplaced.
  EXPECT_EQ(Levels(doc->Stak()), (std::vector<std::string>{"TOP>GND", "TOP>GND"}));
  // No error finding shows that every via end still names a valid face after the merge.
  for (const model::Finding& f : model::ValidateStak(doc->Stak())) {
    EXPECT_NE(f.severity, model::Severity::Error) << f.message;
  }
}

TEST_F(EditorTest, MergeKeepsACommonNameAndLeavesOneRowSelected) {
  Start();
  TStakForm* doc =
      Document(*frame, {"DIEL 10 2 1 0 0 0 \"prepreg\"", "DIEL 30 2 1 0 0 0 \"prepreg\"",
                        "DIEL 5 3 1 0 0 0 \"core\"", "DIEL 5 3 1 0 0 0 \"core2\""});
  // Both layers are named prepreg, so the merged layer keeps that name; core and core2 differ and
  // give "(merged)".
  SelectDielectricRows(doc, 1, 2);
  doc->Merge1->trigger();
  ASSERT_EQ(doc->Stak().DielectricCount(), 3);
  EXPECT_EQ(doc->Stak().GetDielectric(0)->name, "prepreg");
  EXPECT_EQ(doc->DielectricGrid->selectionModel()->selectedRows().size(), 1);
  // currentRow is zero-based, so the merged layer's row 0 is current.
  EXPECT_EQ(doc->DielectricGrid->currentRow(), 0);

  SelectDielectricRows(doc, 2, 3);
  doc->Merge1->trigger();
  ASSERT_EQ(doc->Stak().DielectricCount(), 2);
  EXPECT_EQ(doc->Stak().GetDielectric(1)->name, "(merged)");
  EXPECT_EQ(doc->DielectricGrid->selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(doc->DielectricGrid->currentRow(), 1);
}

TEST_F(EditorTest, AnUndoneDeleteLeavesOneRowSelected) {
  Start();
  TStakForm* doc = Document(
      *frame, {"DIEL 10 2 1 0 0 0 \"a\"", "DIEL 30 2 1 0 0 0 \"b\"", "DIEL 5 3 1 0 0 0 \"c\""});
  struct Case {
    int row;
  } cases[] = {{1}, {2}, {3}};
  for (const Case& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.row));
    // Deleting row r and undoing it restores three layers with exactly one row selected, at
    // zero-based row r-1.
    doc->SetCurrentRow(doc->DielectricGrid, c.row);
    doc->Delete1->trigger();
    ASSERT_EQ(doc->Stak().DielectricCount(), 2);
    doc->Undo1Execute();
    ASSERT_EQ(doc->Stak().DielectricCount(), 3);
    EXPECT_EQ(doc->DielectricGrid->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(doc->DielectricGrid->currentRow(), c.row - 1);
  }
}

// A layer added below the last one leaves the old bottom face's metals and vias on that face.
TEST_F(EditorTest, AddingALayerBelowTheLastKeepsTheBottomFace) {
  Start();
  TStakForm* doc =
      Document(*frame, {"DIEL 10 4 1 0 0 0 \"a\"", "DIEL 10 4 1 0 0 0 \"b\"",
                        "METAL L2_BOT 0 0 0 0 0 1 \"Cu\" GND \"Normal\" INF 1 0 2 \"Default\"",
                        "METAL L2_B 0 0 0 0 0 1 \"Cu\" 1 \"Normal\" INF 1 0 2 \"Default\"",
                        "VIA V1 0 0 0 0 0 1 \"Cu\" GND 0 \"Normal\" INF 1 0 2 \"Default\""});
  prompts.onDialog = Accept;
  // Row 2 is the last layer. L2_BOT on GND and L2_B on 1 both name the face below b, and both
  // become 1 once a layer lies below it, as does the via's GND end.
  doc->SetCurrentRow(doc->DielectricGrid, 2);
  doc->AddDielectricBelow1->trigger();
  ASSERT_EQ(doc->Stak().DielectricCount(), 3);
  EXPECT_EQ(doc->Stak().GetDielectric(2)->name, "new");
  EXPECT_EQ(Levels(doc->Stak()), (std::vector<std::string>{"1", "1", "1>0"}));
  // The cross-section draws them on the face between "b" and the new layer.
  const model::Tstak& stak = doc->Stak();
  // Face 1 now carries both metals, and the new bottom face 2 carries none.
  EXPECT_EQ(stak.MetalsOnFace(1).size(), 2u);
  EXPECT_TRUE(stak.MetalsOnFace(2).empty());
}

// A level reads the same in the via table and the via dialog: its number (or TOP, GND) and the
// layer names of the metals on its face, without a trailing blank or empty brackets.
TEST_F(EditorTest, ALevelHasOneTextInTheTableAndTheDialog) {
  Start();
  TStakForm* doc =
      Document(*frame, {"DIEL 10 4 1 0 0 0 \"a\"", "DIEL 10 4 1 0 0 0 \"b\"",
                        "METAL L1_TOP 0 0 0 0 0 1 \"Copper\" 0 \"Normal\" INF 1 0 2 \"Default\"",
                        "METAL L1_RES 0 0 0 0 0 1 \"TaN\" 0 \"Normal\" INF 1 0 2 \"Default\"",
                        "METAL L2_BOT 0 0 0 0 0 1 \"Copper\" 1 \"Normal\" INF 1 0 2 \"Default\"",
                        "VIA V1 0 0 0 0 0 1 \"Cu\" GND 0 \"Normal\" INF 1 0 2 \"Default\"",
                        "VIA V2 0 0 0 0 0 1 \"Cu\" TOP 0 \"Normal\" INF 1 0 2 \"Default\""});
  QTableWidget* grid = doc->ViaGrid;
  // Column 3 shows a via's from-level and column 4 its to-level, each with the layer names of the
  // metals on that face. TOP has no metals and shows no brackets.
  auto cell = [&](int row, int column) { return grid->item(row, column)->text().toStdString(); };
  EXPECT_EQ(cell(0, 3), "GND (L2_BOT)");
  EXPECT_EQ(cell(0, 4), "0 (L1_TOP L1_RES)");
  EXPECT_EQ(cell(1, 3), "TOP");
  // Column 9 of the dielectric table lists the names of the metals on the layer's face.
  EXPECT_EQ(doc->DielectricGrid->item(0, 9)->text().toStdString(), "L1_TOP L1_RES");

  ui::TViaDialog* dialog = frame->Objects().ViaDialog;
  // initValues fills the level lists from this stack-up; V1 starts at GND and ends on 0.
  dialog->initValues(*doc->Stak().GetVia(0), doc->Stak());
  QStringList items;
  for (int i = 0; i < dialog->LayerBox->count(); ++i) items << dialog->LayerBox->itemText(i);
  // The bottom face is one item, whether its metals name it "1" or GND.
  EXPECT_EQ(items, QStringList({"", "TOP", "0 (L1_TOP L1_RES)", "GND (L2_BOT)"}));
  EXPECT_EQ(dialog->LayerBox->currentText(), "GND (L2_BOT)");
  EXPECT_EQ(dialog->LayerToBox->currentText(), "0 (L1_TOP L1_RES)");
}

// The sheet resistance the dialog works out of σ and t is shown rounded, not to 15 digits.
TEST_F(EditorTest, TheMetalDialogShowsARoundedSheetResistance) {
  Start();
  TStakForm* doc =
      Document(*frame, {"DIEL 10 4 1 0 0 0 \"a\"",
                        "METAL M 0 0 0 0 0 1 \"Cu\" 0 \"Normal\" 5.8E7 35 0 2 \"Default\""});
  ui::TMetalDialog* dialog = frame->Objects().MetalDialog;
  // The expected texts equal 1000 / (σ × t × 1e-6) to six significant digits: 1000 / (5.8E7 ×
  // 35E-6) = 0.492611, and σ 4.1E7 gives 0.696864.
  dialog->initValues(*doc->Stak().GetMetal(0), doc->Stak());
  EXPECT_EQ(dialog->resistance->text(), "0.492611");
  dialog->sigma->setText("4.1E7");
  // sigmaChange recomputes the resistance; the test calls it directly, as an edit of the field
  // would.
  dialog->sigmaChange();
  EXPECT_EQ(dialog->resistance->text(), "0.696864");
}
