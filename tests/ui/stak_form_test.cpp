/*
 * Exercises the stack-up document window through the editor fixture: Start builds the main frame,
 * and OpenDocument opens a named file or an unnamed document. The tests then read back the tab
 * pages, the three property grids, the import and material text areas and the cross-section
 * preview. They check that the grids mirror the model's table texts even while hidden and across
 * undo and redo, and that the reader follows the file's extension. Further checks cover how saving
 * names and encodes files, how dialogs and preview clicks pick rows and tabs, the zoom steps, the
 * preview's close and placement rules, the line view for large imports, and the material text's
 * refresh.
 */
#include "ui/document/stak_form.h"

#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextDocument>
#include <QToolBar>
#include <functional>
#include <iterator>
#include <utility>

#include "editor_test_support.h"
#include "model/stak_file.h"
#include "model/stak_tables.h"
#include "test_support.h"
#include "ui/document/preview_form.h"
#include "ui/document/text_lines_view.h"

using editor_test::EditorTest;
using ui::Answer;
using ui::TPreviewForm;
using ui::TStakForm;

namespace {

// Example stack-up whose folder is fixed at build time; later tests rely on it holding at least
// two metals, one via and three dielectrics.
const QString kExample = QStringLiteral(STAKWISE_EXAMPLES "/rf_board_4layer.stak");

// Reads a cell with the header as row 0, so row n is grid row n - 1; for example Cell(grid, 2, 2)
// reads item(1, 2).
QString Cell(QTableWidget* grid, int row, int column) {
  // Row 0 is the header row.
  if (row == 0) return grid->horizontalHeaderItem(column)->text();
  return grid->item(row - 1, column)->text();
}

}  // namespace

TEST_F(EditorTest, NewDocumentShowsHeadersIntroAndAsksNothing) {
  Start();
  TStakForm* doc = frame->OpenDocument("unnamed1.stak");
  EXPECT_EQ(doc->PageControl1->currentWidget(), doc->DielectricsSheet);
  QStringList tabs;
  for (int i = 0; i < doc->PageControl1->count(); ++i) tabs << doc->PageControl1->tabText(i);
  EXPECT_EQ(tabs, QStringList({"Dielectrics", "Metals", "Vias", "Import/Export", "Material File"}));
  EXPECT_EQ(Cell(doc->DielectricGrid, 0, 1), "Thickness [µm]");
  EXPECT_EQ(Cell(doc->MetalGrid, 0, 2), "Cadence layer");
  EXPECT_EQ(Cell(doc->ViaGrid, 0, 7), "Via details");
  // Counting the header, the grid holds 255 rows even for an empty document.
  EXPECT_EQ(doc->DielectricGrid->rowCount() + 1, 255);
  EXPECT_EQ(Cell(doc->DielectricGrid, 1, 1), "");
  EXPECT_EQ(doc->ImportMemo->toPlainText().split('\n'),
            QStringList({"", "Use File > Load and File > Save to work with *.stak files.", "",
                         "Use File > Import to import files from other file formats.",
                         "Use File > Export to export files to Sonnet project format, GDSII layer "
                         "mapping and other formats."}));
  EXPECT_TRUE(doc->StakMemo->toPlainText().isEmpty());
  // A fresh unnamed document starts unchanged, so closing it must succeed without any question, as
  // the empty prompts log shows.
  EXPECT_FALSE(doc->document.Changed());
  EXPECT_TRUE(doc->close());
  EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(EditorTest, LoadedDocumentFillsTablesAndHidesUnusedMappingColumns) {
  Start();
  TStakForm* doc = frame->OpenDocument(kExample);
  // The [*] placeholder lets Qt show the modified mark only while isWindowModified is true.
  EXPECT_EQ(doc->windowTitle(), kExample + "[*]");
  EXPECT_FALSE(doc->isWindowModified());
  EXPECT_EQ(Cell(doc->DielectricGrid, 2, 2), "Prepreg_2116");
  EXPECT_EQ(Cell(doc->MetalGrid, 1, 0), "TOP_COPPER");
  EXPECT_FALSE(doc->MetalGrid->isColumnHidden(0));
  EXPECT_EQ(doc->MetalGrid->columnWidth(2), 140);
  EXPECT_EQ(Cell(doc->ViaGrid, 1, 7), "Hollow tube with wt=25µm");
  // The file text is shown as read.
  EXPECT_TRUE(doc->StakMemo->toPlainText().startsWith("DIEL 1000 1 1 0 0 0 \"Air\""));
  EXPECT_FALSE(doc->document.Changed());

  // One METAL line with no mapping data is fed in; for it the metal column 0 and the via column 1
  // are expected hidden, and the added line counts as a change.
  TStakForm* plain = frame->OpenDocument(files.filePath("plain.stak"));
  editor_test::AddLines(plain, {"METAL M1 0 0 0 0 0 1 \"Cu\" 0 \"Normal\" INF 1 0 2 \"Default\""});
  EXPECT_TRUE(plain->MetalGrid->isColumnHidden(0));
  EXPECT_TRUE(plain->ViaGrid->isColumnHidden(1));
  EXPECT_TRUE(plain->document.Changed());
}

namespace {

// Every cell and header of the three tables against the table texts of the stack-up as it
// stands, as a test reads them and as the view paints them.
QStringList TablesShown(TStakForm* doc) {
  QStringList cells;
  // Each grid is paired with a table text built fresh from the current stack-up, so the grids are
  // compared with the document itself.
  const std::pair<QTableWidget*, model::TableText> tables[] = {
      {doc->DielectricGrid, model::DielectricTableText(doc->Stak())},
      {doc->MetalGrid, model::MetalTableText(doc->Stak())},
      {doc->ViaGrid, model::ViaTableText(doc->Stak())}};
  for (const auto& [grid, table] : tables) {
    for (int c = 0; c < grid->columnCount(); ++c) {
      // Row 0 of a table text holds the column headers.
      const QString header = QString::fromStdString(table.rows[0][static_cast<size_t>(c)]);
      EXPECT_EQ(grid->horizontalHeaderItem(c)->text(), header) << c;
      cells << header;
    }
    // Grid rows past the table text's last row must read as empty strings, so a table that shrank
    // leaves no old cells behind.
    for (int r = 0; r < grid->rowCount(); ++r) {
      const size_t row = static_cast<size_t>(r) + 1;
      for (int c = 0; c < grid->columnCount(); ++c) {
        const QString want = row < table.rows.size()
                                 ? QString::fromStdString(table.rows[row][static_cast<size_t>(c)])
                                 : QString();
        EXPECT_EQ(grid->item(r, c)->text(), want) << r << " " << c;
        // Checking the model's data as well as the item text covers what the view paints, since
        // the view reads through the model.
        EXPECT_EQ(grid->model()->index(r, c).data().toString(), want) << r << " " << c;
        cells << want;
      }
    }
  }
  return cells;
}

}  // namespace

TEST_F(EditorTest, TablesOutOfSightShowTheDocumentAfterEditsUndoAndRedo) {
  Start();
  TStakForm* doc = frame->OpenDocument(kExample);
  ASSERT_EQ(doc->PageControl1->currentWidget(), doc->DielectricsSheet);
  ASSERT_GE(doc->Stak().MetalCount(), 2);
  ASSERT_GE(doc->Stak().ViaCount(), 1);
  // Every header and cell right after opening, compared again once all edits are undone.
  const QStringList opened = TablesShown(doc);
  // Steps about no entry, so no command brings the metal or via tab forward.
  const std::function<model::EditResult(model::Tstak&)> edits[] = {
      [](model::Tstak& s) { return model::SetCell(s, 0, model::CellField::MetalThickness, "42"); },
      [](model::Tstak& s) { return model::MoveMetal(s, 0, 1); },
      [](model::Tstak& s) { return model::SetCell(s, 0, model::CellField::ViaSigma, "1e6"); },
      [](model::Tstak& s) { return model::RemoveVia(s, 0); },
  };
  // Each edit runs through ChangeDocument with its entry cleared, so the step names no entry and
  // the metal and via grids stay hidden while they must still follow the change.
  for (const auto& edit : edits) {
    editor_test::ChangeDocument(doc, [&edit](model::Tstak& s) {
      model::EditResult result = edit(s);
      result.entry = {};
      return result;
    });
    EXPECT_FALSE(doc->MetalGrid->isVisible());
    EXPECT_FALSE(doc->ViaGrid->isVisible());
    // Called for its checks only: after each edit every cell must match the model.
    TablesShown(doc);
  }
  const QStringList edited = TablesShown(doc);
  EXPECT_NE(edited, opened);
  // One undo per edit should return to the opened state, and the grids are checked after each
  // undo.
  for (size_t i = 0; i < std::size(edits); ++i) {
    doc->Undo1Execute();
    TablesShown(doc);
  }
  EXPECT_EQ(TablesShown(doc), opened);
  // Redo runs with the grids still hidden; they must show the edited state before any tab is
  // switched.
  for (size_t i = 0; i < std::size(edits); ++i) doc->Redo1Execute();
  EXPECT_FALSE(doc->MetalGrid->isVisible());
  EXPECT_EQ(TablesShown(doc), edited);
  // Brought into sight, each table shows the same.
  for (QWidget* sheet : {doc->MetalsSheet, doc->ViasSheet}) {
    // Bringing a sheet forward and running events shows its grid, whose contents must already be
    // the edited ones.
    doc->PageControl1->setCurrentWidget(sheet);
    QApplication::processEvents();
    EXPECT_EQ(TablesShown(doc), edited);
  }
  EXPECT_TRUE(doc->ViaGrid->isVisible());
}

TEST_F(EditorTest, ReaderIsChosenByTheFilesOwnExtension) {
  Start();
  // CRLF lines; the material text area is expected to show them joined by \n with no trailing
  // break.
  const std::string text = "DIEL 5 2 1 0 0 0 \"d\"\r\nfree text\r\n";
  test_support::WriteBytes(files.filePath("layout.stak.bak").toStdString(), text);
  test_support::WriteBytes(files.filePath("LAYOUT.STAK").toStdString(), text);
  // An upper-case .STAK still selects the native reader, while layout.stak.bak, whose last
  // extension is bak, yields no dielectric and no question.
  TStakForm* native = frame->OpenDocument(files.filePath("LAYOUT.STAK"));
  EXPECT_EQ(native->Stak().DielectricCount(), 1);
  EXPECT_EQ(native->StakMemo->toPlainText(), "DIEL 5 2 1 0 0 0 \"d\"\nfree text");
  TStakForm* none = frame->OpenDocument(files.filePath("layout.stak.bak"));
  EXPECT_EQ(none->Stak().DielectricCount(), 0);
  EXPECT_TRUE(prompts.asked.empty());

  // A folder cannot be read: the error names it, the window stays empty.
  QDir(files.path()).mkdir("folder.stak");
  // Opening a folder named like a stack file reports one error naming it and leaves the stack-up
  // empty.
  TStakForm* folder = frame->OpenDocument(files.filePath("folder.stak"));
  ASSERT_EQ(prompts.Texts("error").size(), 1);
  EXPECT_TRUE(prompts.Texts("error")[0].contains("folder.stak"));
  EXPECT_EQ(folder->Stak().DielectricCount(), 0);
}

TEST_F(EditorTest, SaveAsKeepsTheEncodingAndUnnamedDocumentsAskForAName) {
  Start();
  TStakForm* doc = frame->OpenDocument("unnamed1.stak");
  // The Ω in the name is the character the saved file later needs UTF-8 for.
  editor_test::AddLines(doc, {"DIEL 1 1 1 0 0 0 \"50Ω_line\""});
  prompts.files.push_back({});  // cancelled
  // The queued empty answer cancels the save dialog, so SaveStakFile returns false and the
  // document stays changed.
  EXPECT_FALSE(doc->SaveStakFile());
  EXPECT_TRUE(doc->document.Changed());
  const QString path = files.filePath("omega.stak");
  prompts.files.push_back({path, 1});
  EXPECT_TRUE(doc->SaveStakFile());
  EXPECT_FALSE(doc->document.Changed());
  EXPECT_EQ(doc->FileName(), path);
  // Saving renames the preview window too, using the file path with the modified placeholder and a
  // suffix.
  EXPECT_EQ(doc->PreviewForm->windowTitle(), path + "[*] - stackup preview");
  // The code page cannot hold the name: written as UTF-8 with a mark, read back exactly.
  EXPECT_EQ(test_support::ReadBytes(path.toStdString()),
            "\xEF\xBB\xBF"
            "DIEL 1 1 1 0 0 0 \"50Ω_line\"\r\n");
  // The document now has a real file name, so a second save writes without a dialog and the save
  // prompts stay at two: the cancelled one and the named one.
  doc->RefreshAll();
  EXPECT_TRUE(doc->SaveStakFile());  // a proper name: no dialog
  EXPECT_EQ(prompts.Texts("save").size(), 2);
}

TEST_F(EditorTest, CancelInAPropertyDialogLeavesTheDocumentUnchanged) {
  Start();
  TStakForm* doc = frame->OpenDocument(kExample);
  // Every dialog shown is rejected, so the double-click path must leave the document and its mark
  // as they were.
  prompts.onDialog = [](QDialog* dialog) {
    dialog->reject();
    return dialog->result();
  };
  // Rows are counted from 1 here, so row 1 is the first metal.
  doc->SetCurrentRow(doc->MetalGrid, 1);
  doc->MetalGridDblClick();
  EXPECT_EQ(prompts.dialogsShown.size(), 1u);
  EXPECT_EQ(prompts.dialogsShown[0], frame->Objects().MetalDialog);
  EXPECT_FALSE(doc->document.Changed());
  EXPECT_FALSE(doc->isWindowModified());
  // An empty row opens nothing.
  doc->SetCurrentRow(doc->ViaGrid, 10);
  doc->ViaGridDblClick();
  EXPECT_EQ(prompts.dialogsShown.size(), 1u);
}

TEST_F(EditorTest, ClickInTheDrawingSelectsTheRowAndTab) {
  Start();
  TStakForm* doc = frame->OpenDocument(kExample);
  TPreviewForm* preview = doc->PreviewForm;
  // A fixed surface height gives a laid-out drawing list whose item bounds the clicks below can
  // aim at.
  preview->SetSurfaceHeight(700);
  const model::TMetal* bottom = doc->Stak().GetMetal(1);
  const drawing::TDrawingItem* hit = nullptr;
  // Finds the drawn item of metal index 1 by comparing the object handle each item carries.
  for (const auto& item : preview->scene().aDrawingList) {
    if (item.theObject == drawing::StakObject(bottom)) hit = &item;
  }
  ASSERT_NE(hit, nullptr);
  // A press at the item's centre followed by a click selects it; the Metals tab comes forward at
  // row 2, the 1-based row of metal index 1.
  preview->DrawingMouseDown((hit->xmin + hit->xmax) / 2, (hit->ymin + hit->ymax) / 2);
  preview->DrawingClick();
  EXPECT_EQ(doc->PageControl1->currentWidget(), doc->MetalsSheet);
  EXPECT_EQ(doc->CurrentRow(doc->MetalGrid), 2);
  EXPECT_EQ(preview->selectedObject, drawing::StakObject(bottom));

  // Empty space: no highlight, the document's row stays.
  preview->DrawingMouseDown(1, 1);
  preview->DrawingClick();
  EXPECT_TRUE(drawing::IsNone(preview->selectedObject));
  EXPECT_EQ(doc->CurrentRow(doc->MetalGrid), 2);

  // A table click highlights the row's entry.
  doc->SetCurrentRow(doc->ViaGrid, 2);
  EXPECT_EQ(preview->selectedObject, drawing::StakObject(doc->Stak().GetVia(1)));

  // Double-click on a dielectric opens its dialog.
  prompts.onDialog = [](QDialog* d) {
    d->reject();
    return d->result();
  };
  // Dielectric index 2; hit is reused and set to its drawn item.
  const model::TDielectric* core = doc->Stak().GetDielectric(2);
  for (const auto& item : preview->scene().aDrawingList) {
    if (item.theObject == drawing::StakObject(core)) hit = &item;
  }
  // A point just inside the item's top-left corner; the double-click opens the dielectric dialog
  // and sets the grid row to 3, the 1-based row of index 2.
  preview->DrawingMouseDown(hit->xmin + 1, hit->ymin + 2);
  preview->DrawingDblClick();
  ASSERT_EQ(prompts.dialogsShown.size(), 1u);
  EXPECT_EQ(prompts.dialogsShown[0], frame->Objects().DielectricDialog);
  EXPECT_EQ(doc->CurrentRow(doc->DielectricGrid), 3);
}

TEST_F(EditorTest, ZoomAndClipboardCopy) {
  Start();
  TStakForm* doc = frame->OpenDocument(kExample);
  TPreviewForm* preview = doc->PreviewForm;
  frame->MdiArea->setActiveSubWindow(preview);
  preview->resize(600, 400);
  QApplication::processEvents();
  // The visible height at this window size is the fitted height: zoom all returns to it and zoom
  // out does not go below it.
  const int fitted = preview->VisibleHeight();
  ASSERT_GT(fitted, 50);
  preview->acZoomallExecute();
  EXPECT_EQ(preview->SurfaceHeight(), fitted);
  preview->acZoomoutExecute();
  EXPECT_EQ(preview->SurfaceHeight(), fitted);

  preview->SetSurfaceHeight(500);
  // The expected heights are each 1.3 times the one before with the fraction dropped: 500, 650,
  // 845, then 1098 from 1098.5.
  for (int expected : {650, 845, 1098}) {
    preview->acZoominExecute();
    EXPECT_EQ(preview->SurfaceHeight(), expected);
  }
  // Starting at 1.2 times the fitted height, one zoom out is expected to end exactly at the fitted
  // height, not below it.
  preview->SetSurfaceHeight(fitted * 12 / 10);
  preview->acZoomoutExecute();
  EXPECT_EQ(preview->SurfaceHeight(), fitted);

  preview->SetSurfaceHeight(3000);
  preview->ScrollBox1->verticalScrollBar()->setValue(200);
  QApplication::processEvents();  // the scroll bar it now needs takes its room
  // The copy covers only the visible part of the scrolled surface, viewport width by visible
  // height, not the whole 3000-pixel surface.
  const QSize visible(preview->ScrollBox1->viewport()->width(), preview->VisibleHeight());
  preview->CopyClip1Execute();
  EXPECT_EQ(QApplication::clipboard()->image().size(), visible);
  EXPECT_EQ(preview->VisibleImage().size(), visible);
}

TEST_F(EditorTest, CrossSectionCloseOnlyMinimizesWhileItsDocumentIsOpen) {
  Start();
  TStakForm* doc = frame->OpenDocument(kExample);
  // QPointer becomes null once the preview is deleted, which the end of the test checks for.
  QPointer<TPreviewForm> preview = doc->PreviewForm;
  preview->move(10, 20);
  // While its document is open, closing the preview is refused and the preview is minimized
  // instead, storing its position under Window/preview_xpos.
  EXPECT_FALSE(preview->close());
  EXPECT_TRUE(preview->isMinimized());
  ASSERT_FALSE(preview.isNull());
  EXPECT_EQ(Store().value("Window/preview_xpos").toInt(), 10);
  // Closing it again while minimized keeps the stored placement.
  preview->move(99, 99);
  EXPECT_FALSE(preview->close());
  EXPECT_EQ(Store().value("Window/preview_xpos").toInt(), 10);
  EXPECT_TRUE(doc->close());
  // Deferred deletes are flushed so that the preview, closed along with its document, is actually
  // destroyed.
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(preview.isNull());
  EXPECT_TRUE(Store().contains("Window/stak_xsize"));
}

// A stored pair whose cross-section covers its table (as earlier versions placed it), or one
// stored only in part, gives way to the table and cross-section side by side.
TEST_F(EditorTest, AStoredPairThatCoversItselfOpensSideBySide) {
  // Each case stores a table rectangle and a cross-section rectangle; a width of -1 means only the
  // position is stored.
  struct Case {
    const char* name;
    QRect table, section;
  } cases[] = {
      {"earlier default", {0, 0, 884, 662}, {400, 0, 884, 662}},
      {"cross-section stored in part", {5, 6, 1000, 700}, {70, 80, -1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The inner scope ends this QSettings object before Start, writing out the values it set.
      QSettings store = Store();
      store.remove("Window");
      for (const auto& [prefix, r] :
           {std::pair{"stak_", c.table}, std::pair{"preview_", c.section}}) {
        store.setValue(QString("Window/") + prefix + "xpos", r.x());
        store.setValue(QString("Window/") + prefix + "ypos", r.y());
        // A negative width stores the position only, which makes the stored-in-part case.
        if (r.width() < 0) continue;
        store.setValue(QString("Window/") + prefix + "xsize", r.width());
        store.setValue(QString("Window/") + prefix + "ysize", r.height());
      }
    }
    Start();
    frame->resize(1400, 1000);
    QApplication::processEvents();
    TStakForm* doc = frame->OpenDocument(kExample);
    const QRect area = frame->MdiArea->viewport()->rect();
    // Together the two windows must fill the MDI viewport exactly, and the preview must start one
    // pixel right of the table's last column.
    EXPECT_EQ(doc->geometry().united(doc->PreviewForm->geometry()), area);
    EXPECT_EQ(doc->geometry().right() + 1, doc->PreviewForm->geometry().left());
    // Marking the document saved lets the frame close without a save question; reset makes the
    // next case start from a new frame.
    doc->document.MarkSaved();
    frame->close();
    frame.reset();
  }
}

TEST_F(EditorTest, LargeImportIsShownByALineViewAndASmallExportReturnsToTheTextArea) {
  Start();
  // More lines than the text area lays out as a whole.
  const int records = 30000;
  // A son project text with one metal and many polygon records, each record written as six CRLF
  // lines.
  std::string text =
      "FTYP SONPROJ 16\nMET \"Cu\" 1 NOR 5.8e7 0 1\nBOX 1 1 1 1 1 20 0\n"
      "1 1 1 0 0 0 0 \"Air\"\n2 4 1 0 0 0 0 \"Sub\"\nNUM " +
      std::to_string(records) + "\r\n";
  for (int i = 0; i < records; ++i) {
    text += "0 5 0 N " + std::to_string(i + 1) +
            " 1 100 100 0 0 0 Y\r\n0 0\r\n1 0\r\n1 1\r\n0 0\r\nEND\r\n";
  }
  text += "END GEO";
  // Six header lines, six lines per record and the closing END GEO line: with 30000 records that
  // is 180007.
  const size_t lineCount = 6 + 6 * records + 1;
  const QString path = files.filePath("big.son");
  test_support::WriteBytes(path.toStdString(), text);

  // This import is large enough that the document shows it in a line view rather than the editable
  // text area.
  TStakForm* doc = frame->OpenDocument(path);
  EXPECT_EQ(doc->Stak().MetalList.size(), 1u);
  EXPECT_EQ(doc->Stak().MetalList[0]->SonLevel, "0");
  // The text read is the one shown, as it was read; out of sight its lines are not sought.
  EXPECT_EQ(doc->importText().Text(), text);
  EXPECT_FALSE(doc->importText().LinesFound());
  EXPECT_TRUE(doc->ImportView->isVisibleTo(doc->ImportSheet));
  EXPECT_FALSE(doc->ImportMemo->isVisibleTo(doc->ImportSheet));
  EXPECT_TRUE(doc->ImportMemo->toPlainText().isEmpty());
  ASSERT_EQ(doc->ImportView->lineCount(), lineCount);
  EXPECT_EQ(doc->ImportView->lineText(0), "FTYP SONPROJ 16");
  EXPECT_EQ(doc->ImportView->lineText(6), "0 5 0 N 1 1 100 100 0 0 0 Y");
  EXPECT_EQ(doc->ImportView->lineText(lineCount - 1), "END GEO");

  // Shown and scrolled to its end, the view reaches the last lines.
  doc->PageControl1->setCurrentWidget(doc->ImportSheet);
  QApplication::processEvents();
  QScrollBar* bar = doc->ImportView->verticalScrollBar();
  bar->setValue(bar->maximum());
  EXPECT_GT(doc->ImportView->firstVisibleLine(), lineCount - 200);
  EXPECT_EQ(doc->ImportView->firstVisibleLine() + static_cast<size_t>(bar->pageStep()), lineCount);
  QApplication::processEvents();

  // An export builds a small text again, which the editable text area shows.
  doc->Export(interchange::FormatById("son"), 13, files.filePath("out.son"));
  EXPECT_TRUE(doc->ImportMemo->isVisibleTo(doc->ImportSheet));
  EXPECT_FALSE(doc->ImportView->isVisibleTo(doc->ImportSheet));
  EXPECT_EQ(doc->ImportView->lineCount(), 0u);
  EXPECT_TRUE(doc->ImportMemo->toPlainText().startsWith("FTYP SONPROJ"));
}

TEST_F(EditorTest, MaterialFileTextFollowsEveryRefreshLineByLine) {
  Start();
  TStakForm* doc = frame->OpenDocument(kExample);
  ASSERT_GE(doc->Stak().DielectricList.size(), 2u);
  ASSERT_FALSE(doc->Stak().MetalList.empty());
  // The expected text is the model's native lines joined with \n, less its final character.
  auto expected = [doc] {
    return QString::fromStdString(model::BuildStakText(doc->document.Stak()).Joined("\n"))
        .chopped(1);
  };
  doc->RefreshAll();
  EXPECT_EQ(doc->StakMemo->toPlainText(), expected());
  // One changed line, then several, then a line fewer, then none.
  editor_test::ChangeDocument(doc, [](model::Tstak& s) {
    return model::SetCell(s, 0, model::CellField::DielectricErel, "7.25");
  });
  EXPECT_EQ(doc->StakMemo->toPlainText(), expected());
  EXPECT_TRUE(doc->StakMemo->toPlainText().contains("7.25"));
  editor_test::ChangeDocument(doc, [](model::Tstak& s) {
    for (int i = 0; i < s.DielectricCount(); ++i) {
      const double t = s.GetDielectric(i)->thickness + 1;
      model::SetCell(s, i, model::CellField::DielectricThickness, model::FloatToGeneral(t));
    }
    return model::EditResult{true, {}, {}};
  });
  EXPECT_EQ(doc->StakMemo->toPlainText(), expected());
  editor_test::ChangeDocument(
      doc, [](model::Tstak& s) { return model::RemoveMetal(s, s.MetalCount() - 1); });
  EXPECT_EQ(doc->StakMemo->toPlainText(), expected());
  doc->RefreshAll();
  EXPECT_EQ(doc->StakMemo->toPlainText(), expected());
  // After all these refreshes the memo has nothing of its own to undo.
  EXPECT_FALSE(doc->StakMemo->document()->isUndoAvailable());
}
