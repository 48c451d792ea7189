/*
 * Tests that drive the editor's main frame through its menu actions, from the EditorTest fixture:
 * Start() builds `frame`, and `Store()` opens the settings the frame reads when it starts and
 * writes when it closes. A scripted `prompts` object stands in for every user interaction. Each
 * question takes the next entry of `prompts.answers`, and each file dialog takes the next entry of
 * `prompts.files`; an empty entry cancels that dialog. `prompts.onDialog` runs modal dialogs in
 * place of the user. Each question's kind and text are recorded for `Texts(kind)`, and URLs sent
 * to the desktop are recorded in `prompts.opened`. Stored values must be written before Start(),
 * because the frame reads its preferences only while starting.
 */
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolBar>
#include <QtEndian>
#include <filesystem>

#include "editor_test_support.h"
#include "test_support.h"
#include "ui/document/preview_form.h"
#include "ui/document/stak_form.h"
#include "ui/frame/frame_settings.h"

using editor_test::EditorTest;
using ui::Answer;
using ui::FileChoice;
using ui::TStakForm;

namespace {

// Example stack-up from the examples folder set at build time; it holds four dielectrics, which a
// later test checks.
const QString kExample = QStringLiteral(STAKWISE_EXAMPLES "/rf_board_4layer.stak");

// Encodes a double as the 8 little-endian bytes of its IEEE-754 bit pattern, the form the frame
// stores floating preferences in. For example, 1.0 has the bits 0x3FF0000000000000 and gives the
// bytes 00 00 00 00 00 00 F0 3F. memcpy copies the bits without breaking aliasing rules.
QByteArray DoubleBytes(double value) {
  QByteArray bytes(8, '\0');
  quint64 bits;
  std::memcpy(&bits, &value, 8);
  qToLittleEndian(bits, bytes.data());
  return bytes;
}

}  // namespace

// With nothing stored, every preference takes its default; closing the frame then writes the full
// set of keys and nothing else.
TEST_F(EditorTest, PreferencesDefaultOnAnEmptyStoreAndAreAllWrittenOnClose) {
  Start();
  ui::TSettingsDialog& s = *frame->Objects().SettingsDialog;
  EXPECT_EQ(s.MinDisplayHeight, 0.01);
  EXPECT_EQ(s.MaxDisplayHeight, 5.0);
  EXPECT_EQ(s.DisplayMode, 1);
  EXPECT_EQ(s.MetalLoss(), 1);
  EXPECT_TRUE(s.LargeIcons);
  EXPECT_EQ(frame->ToolBar->iconSize(), QSize(32, 32));
  EXPECT_EQ(s.CellSizeX(), "1");
  EXPECT_EQ(s.NumCellsY(), "256");

  // The preferences and window placement are written while the frame closes, so the store is read
  // only after close().
  frame->close();
  QSettings store = Store();
  QStringList written;
  // Only the keys directly inside the two groups are collected, as "group/key", so that an extra
  // or missing key makes the sorted list differ.
  for (const char* group : {"Preferences", "Window"}) {
    store.beginGroup(group);
    for (const QString& key : store.childKeys()) written << QString(group) + "/" + key;
    store.endGroup();
  }
  written.sort();
  EXPECT_EQ(written,
            QStringList(
                {"Preferences/CellSizeX", "Preferences/CellSizeY", "Preferences/DisplayMode",
                 "Preferences/LargeIcons", "Preferences/MaxDisplayHeight", "Preferences/MetalLoss",
                 "Preferences/MinDisplayHeight", "Preferences/NumCellsX", "Preferences/NumCellsY",
                 "Window/xpos", "Window/xsize", "Window/ypos", "Window/ysize"}));
  // A display height is stored as raw bytes, not as text, so it is compared with DoubleBytes of
  // the same value.
  EXPECT_EQ(store.value("Preferences/MinDisplayHeight").toByteArray(), DoubleBytes(0.01));
  // The boolean icon preference is stored as the integer 1.
  EXPECT_EQ(store.value("Preferences/LargeIcons").toInt(), 1);
  // The frame is destroyed here, after its store has been checked.
  frame.reset();
}

TEST_F(EditorTest, StoredPreferencesAreReadWithTheirRules) {
  {
    // The store lives only in this inner block, so it is destroyed and flushed to disk before
    // Start() reads it.
    QSettings store = Store();
    store.setValue("Preferences/MinDisplayHeight", DoubleBytes(0.5));
    store.setValue("Preferences/MaxDisplayHeight", DoubleBytes(1e-9));  // below 1e-8: 5.0
    store.setValue("Preferences/DisplayMode", "x");                     // unreadable: 1
    store.setValue("Preferences/MetalLoss", 0);
    store.setValue("Preferences/LargeIcons", 0);
    store.setValue("Preferences/CellSizeX", "2.5");
    store.setValue("Preferences/CellSizeY", "");  // empty: default
    store.setValue("Window/xpos", 33);
    store.setValue("Window/ypos", 44);
    store.setValue("Window/ysize", 500);  // xsize missing: width stays
  }
  Start();
  ui::TSettingsDialog& s = *frame->Objects().SettingsDialog;
  // A readable value within range is taken as stored, unlike the maximum below, which falls back
  // to its default.
  EXPECT_EQ(s.MinDisplayHeight, 0.5);
  EXPECT_EQ(s.MaxDisplayHeight, 5.0);
  EXPECT_EQ(s.DisplayMode, 1);
  EXPECT_EQ(s.MetalLoss(), 0);
  EXPECT_FALSE(s.LargeIcons);
  // A stored 0 gives 16-pixel toolbar icons instead of the default 32.
  EXPECT_EQ(frame->ToolBar->iconSize(), QSize(16, 16));
  EXPECT_EQ(s.CellSizeX(), "2.5");
  // The empty stored width falls back to the same "1" that an empty store gives for the X cell
  // size.
  EXPECT_EQ(s.CellSizeY(), "1");
  // The position and the height are read independently of the missing width.
  EXPECT_EQ(frame->pos(), QPoint(33, 44));
  EXPECT_EQ(frame->height(), 500);
  // Without a stored width, the first start's.
  EXPECT_EQ(frame->width(), ui::FirstStartPlacement(frame->screen()->availableGeometry()).width());

  // Small icons reach every later window.
  TStakForm* doc = frame->OpenDocument(kExample);
  // Both the document form's toolbar and its preview's toolbar take the stored icon size when they
  // are created.
  EXPECT_EQ(doc->ActionToolBar1->iconSize(), QSize(16, 16));
  EXPECT_EQ(doc->PreviewForm->ActionToolBar1->iconSize(), QSize(16, 16));
}

// Each new document opens two child windows: the document form and its preview.
TEST_F(EditorTest, NewNamesCountEveryChildWindow) {
  Start();
  frame->FileNew1->trigger();
  frame->FileNew1->trigger();
  auto docs = frame->Documents();
  ASSERT_EQ(docs.size(), 2);
  // A new name's number is the count of child windows plus one: 0 windows give unnamed1, and the
  // first pair's 2 windows give unnamed3.
  EXPECT_EQ(docs[0]->FileName(), "unnamed1.stak");
  EXPECT_EQ(docs[1]->FileName(), "unnamed3.stak");
  // "[*]" is Qt's placeholder for the modified marker in a window title.
  EXPECT_EQ(docs[1]->PreviewForm->windowTitle(), "unnamed3.stak[*] - stackup preview");
  // The cross-section window, created last, is the active child.
  EXPECT_EQ(frame->MdiArea->activeSubWindow(), docs[1]->PreviewForm);
}

TEST_F(EditorTest, NewWindowsGetAUsableSizeAndAFreeName) {
  Start();
  // Resized so that the work area can fit the minimum child size checked at the end.
  frame->resize(1400, 1000);  // room for the usable size inside the work area
  QApplication::processEvents();
  frame->FileNew1->trigger();
  frame->FileNew1->trigger();
  // Tiled one above the other, each window is a strip; the closed one's place is free.
  frame->WindowTileHorizontal2->trigger();
  TStakForm* first = frame->Documents()[0];
  ASSERT_LT(first->height(), 662);
  // Closing the document form also closes its preview, which frees a strip.
  ASSERT_TRUE(first->close());
  QApplication::processEvents();
  // Two child windows are left, but unnamed3.stak is still open.
  frame->FileNew1->trigger();
  auto docs = frame->Documents();
  ASSERT_EQ(docs.size(), 2);
  EXPECT_EQ(docs[0]->FileName(), "unnamed3.stak");
  EXPECT_EQ(docs[1]->FileName(), "unnamed4.stak");
  // The new pair takes the free strip, beside the document still open, and stays usable.
  const QRect area = frame->MdiArea->viewport()->rect();
  for (QMdiSubWindow* window :
       {static_cast<QMdiSubWindow*>(docs[1]), static_cast<QMdiSubWindow*>(docs[1]->PreviewForm)}) {
    // Every window of the new pair lies inside the viewport and overlaps neither window of the
    // remaining document.
    EXPECT_TRUE(area.contains(window->geometry()));
    EXPECT_FALSE(window->geometry().intersects(docs[0]->geometry()));
    EXPECT_FALSE(window->geometry().intersects(docs[0]->PreviewForm->geometry()));
    // The pair is at least 480 by 180 pixels even though it was placed into a tiled strip.
    EXPECT_GE(window->width(), 480);
    EXPECT_GE(window->height(), 180);
  }
}

TEST_F(EditorTest, ExitAnsweredNoThenCancelKeepsEveryChange) {
  Start();
  TStakForm* a = frame->OpenDocument(files.filePath("a.stak"));
  TStakForm* b = frame->OpenDocument(files.filePath("b.stak"));
  a->document.MarkUnsaved();
  b->document.MarkUnsaved();
  // Exit asks about each unsaved document in turn: No for a, then Cancel for b, which aborts the
  // exit.
  prompts.answers = {Answer::No, Answer::Cancel};
  EXPECT_FALSE(frame->close());
  EXPECT_EQ(prompts.Texts("yesnocancel").size(), 2);
  // The earlier No did not close a or discard its changes, because the exit as a whole was
  // cancelled.
  EXPECT_TRUE(a->document.Changed());
  EXPECT_TRUE(b->document.Changed());
  // Closing the first one later still asks.
  prompts.answers = {Answer::Cancel};
  // The earlier No is not remembered, so closing a asks again.
  EXPECT_FALSE(a->close());
  EXPECT_EQ(prompts.Texts("yesnocancel").size(), 3);
  // Exit answered for both closes them without asking a second time.
  prompts.answers = {Answer::No, Answer::No};
  EXPECT_TRUE(frame->close());
  // Five questions in all: two from the first exit, one from closing a, and two from this exit.
  EXPECT_EQ(prompts.Texts("yesnocancel").size(), 5);
  EXPECT_TRUE(frame->Documents().isEmpty());
}

TEST_F(EditorTest, ExportAsksBeforeOverwritingTheNameItWrites) {
  Start();
  frame->OpenDocument(kExample);
  // Each case gives the typed name, the export filter entry, the file that entry writes, whether
  // that file exists before, the answer queued, whether the frame asks about overwriting, and
  // whether the file ends up replaced.
  struct Case {
    QString typed;
    int entry;
    QString written;
    bool exists;
    Answer answer;
    bool asked;
    bool replaced;
  } cases[] = {
      {"x", 1, "x.son", true, Answer::No, true, false},
      {"x", 1, "x.son", true, Answer::Yes, true, true},
      {"map", 3, "map.lay", true, Answer::Cancel, true, false},
      {"sum", 5, "sum.html", false, Answer::No, false, true},
      {"y.lyr", 4, "y.lyr", true, Answer::No, false, true},  // the dialog itself asked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    const QString written = files.filePath(c.written);
    // Removes what the previous case left so that each case starts from its own exists flag.
    QFile::remove(written);
    if (c.exists) test_support::WriteBytes(written.toStdString(), "old");
    prompts.asked.clear();
    prompts.answers = {c.answer};
    // The frame appends the entry's extension to a bare typed name: entry 1 gives x.son, entry 3
    // gives map.lay and entry 5 gives sum.html.
    prompts.files.push_back({files.filePath(c.typed), c.entry});
    frame->FileExport1->trigger();
    const QStringList asked = prompts.Texts("yesnocancel");
    EXPECT_EQ(asked, c.asked ? QStringList({c.written + " already exists.\nDo you want to "
                                                        "replace it?"})
                             : QStringList());
    // A file counts as replaced when it no longer holds the placeholder "old".
    EXPECT_EQ(test_support::ReadBytes(written.toStdString()) != "old", c.replaced);
    // The file exists afterwards exactly when it was there before or the export wrote it.
    EXPECT_EQ(QFile::exists(written), c.exists || c.replaced);
  }
}

TEST_F(EditorTest, CommandsAreEnabledOnlyWithChildWindows) {
  Start();
  // Enabled states are refreshed explicitly before they are read, both with no document open and
  // with one.
  frame->UpdateActions();
  for (QAction* a :
       {frame->FileSave1, frame->FileSaveAs1, frame->FileClose1, frame->FileExport1,
        frame->WindowCascade2, frame->WindowTileHorizontal2, frame->WindowTileVertical2}) {
    EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
  }
  for (QAction* a : {frame->FileNew1, frame->FileOpen1, frame->FileImport1, frame->acPreferences,
                     frame->HelpAbout1}) {
    EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
  }
  frame->OpenDocument(kExample);
  frame->UpdateActions();
  for (QAction* a : {frame->FileSave1, frame->FileSaveAs1, frame->FileClose1, frame->FileExport1}) {
    EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
  }
  EXPECT_EQ(frame->FileOpen1->shortcut(), QKeySequence("Ctrl+O"));
  EXPECT_EQ(frame->FileExit1->toolTip(), "Exit");
  EXPECT_EQ(frame->FileExit1->statusTip(), "Quits the application");
}

TEST_F(EditorTest, SaveAndExportActOnTheDocumentOfTheActiveCrossSection) {
  Start();
  const QString first = files.filePath("first.stak");
  const QString second = files.filePath("second.stak");
  QFile::copy(kExample, first);
  QFile::copy(kExample, second);
  TStakForm* a = frame->OpenDocument(first);
  TStakForm* b = frame->OpenDocument(second);
  // Making a's preview the active child is enough for the frame to resolve the active document to
  // a's form.
  frame->MdiArea->setActiveSubWindow(a->PreviewForm);
  EXPECT_EQ(frame->GetActiveDocument(), a);
  a->document.MarkUnsaved();
  b->document.MarkUnsaved();
  // Save acts on a only; b stays unsaved.
  frame->FileSave1->trigger();
  EXPECT_FALSE(a->document.Changed());
  EXPECT_TRUE(b->document.Changed());

  prompts.files.push_back({files.filePath("out.son"), 1});
  frame->FileExport1->trigger();
  ASSERT_EQ(prompts.Texts("save").size(), 1);
  // The export dialog is preset with the active document's path without its extension.
  EXPECT_TRUE(prompts.Texts("save")[0].endsWith("preset:" + files.filePath("first")));
  EXPECT_TRUE(QFile::exists(files.filePath("out.son")));
  // The export text is shown in the exporting document's memo only; b's memo is left alone.
  EXPECT_TRUE(a->ImportMemo->toPlainText().startsWith("FTYP SONPROJ 10"));
  EXPECT_FALSE(b->ImportMemo->toPlainText().startsWith("FTYP"));
}

TEST_F(EditorTest, ExportDispatchesOnTheFilterEntry) {
  Start();
  TStakForm* doc = frame->OpenDocument(kExample);
  struct Case {
    int entry;
    QString typed;
    QString written;
    QString firstLine;
  } cases[] = {
      {1, "x13", "x13.son", "FTYP SONPROJ 10 ! Sonnet Project File"},
      {2, "x12", "x12.son", "FTYP SONPROJ 4 ! Sonnet Project File"},
      {3, "map", "map.lay", ""},
      {4, "map", "map.lyr", ""},
      {5, "summary", "summary.html", ""},
      {6, "stack", "stack.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>"},
      {7, "layers", "layers.lyp", "<?xml version=\"1.0\" encoding=\"utf-8\"?>"},
      {8, "stack", "stack.lyd25", "<?xml version=\"1.0\" encoding=\"utf-8\"?>"},
  };
  for (const auto& c : cases) {
    prompts.files.push_back({files.filePath(c.typed), c.entry});
    frame->FileExport1->trigger();
    EXPECT_TRUE(QFile::exists(files.filePath(c.written))) << c.written.toStdString();
    // The frame remembers the last filter entry used.
    EXPECT_EQ(frame->ExportFilterIndex, c.entry);
    if (!c.firstLine.isEmpty()) {
      // The memo's first line shows which writer produced the file.
      EXPECT_EQ(doc->ImportMemo->toPlainText().section('\n', 0, 0), c.firstLine);
    }
  }
  // Of all the exports, only the HTML summary is opened on the desktop afterwards.
  EXPECT_EQ(prompts.opened,
            QStringList({QUrl::fromLocalFile(files.filePath("summary.html")).toString()}));
  EXPECT_TRUE(prompts.Texts("error").isEmpty()) << prompts.Texts("error").join("\n").toStdString();
  // Both Sonnet exports and the XML writer name what they leave out.
  const QStringList told = prompts.Texts("information");
  ASSERT_EQ(told.size(), 3);
  EXPECT_TRUE(told[0].contains("Not carried by the Sonnet project: the layer names"));
  EXPECT_TRUE(told[1].contains("Not carried by the Sonnet project: the layer names"));
  EXPECT_TRUE(told[2].contains("Lossless (not on a level)"));
  // The memo holds the text of the last export in the loop, entry 8.
  EXPECT_TRUE(doc->ImportMemo->toPlainText().contains("z(input(1, 0), zstart: 1110, height: 35"));

  // Cancel exports nothing; no mapping: the error and no file.
  prompts.files.push_back({});
  frame->FileExport1->trigger();
  // bare.stak does not exist, so it opens as an empty stack-up without any layer numbers.
  TStakForm* bare = frame->OpenDocument(files.filePath("bare.stak"));
  frame->MdiArea->setActiveSubWindow(bare);
  // Entry 3 writes a layer mapping, which needs layer numbers, so this export is refused.
  prompts.files.push_back({files.filePath("none"), 3});
  frame->FileExport1->trigger();
  EXPECT_FALSE(QFile::exists(files.filePath("none.lay")));
  EXPECT_EQ(prompts.Texts("error"),
            QStringList({"No GDSII layer numbers are defined. Please add them before exporting a "
                         "GDSII mapping file!"}));
}

TEST_F(EditorTest, ATypedExtensionDecidesTheExportFormat) {
  Start();
  TStakForm* doc = frame->OpenDocument(kExample);
  ASSERT_NE(doc, nullptr);
  // A stale filter choice that the typed extension below overrides.
  frame->ExportFilterIndex = 1;  // Sonnet 13.52
  // A file of the stale filter's type already exists; it must neither be overwritten nor asked
  // about.
  test_support::WriteBytes(files.filePath("rf_edit.son").toStdString(), "old");
  prompts.files.push_back({files.filePath("rf_edit.xml"), 1});
  frame->FileExport1->trigger();
  ASSERT_FALSE(prompts.asked.empty());
  EXPECT_EQ(prompts.asked[0].kind, "save");
  EXPECT_EQ(prompts.asked[0].folder, "Export");         // the dialog's title
  EXPECT_TRUE(prompts.Texts("yesnocancel").isEmpty());  // rf_edit.son is not in question
  EXPECT_TRUE(QFile::exists(files.filePath("rf_edit.xml")));
  EXPECT_EQ(test_support::ReadBytes(files.filePath("rf_edit.son").toStdString()), "old");
  EXPECT_TRUE(doc->ImportMemo->toPlainText().startsWith("<?xml"));
  // Entry 6 is the XML writer from the table of the previous test.
  EXPECT_EQ(frame->ExportFilterIndex, 6);  // the filter follows the typed name

  // An extension no export writes is refused with the list; nothing is written.
  prompts.asked.clear();
  prompts.files.push_back({files.filePath("rf_edit.txt"), 1});
  frame->FileExport1->trigger();
  ASSERT_EQ(prompts.Texts("error").size(), 1);
  EXPECT_TRUE(prompts.Texts("error")[0].startsWith("rf_edit.txt: .txt is no format"))
      << prompts.Texts("error")[0].toStdString();
  // The refusal lists the extensions the writers accept.
  EXPECT_TRUE(prompts.Texts("error")[0].contains(".son, .lay, .lyr, .html, .xml"));
  EXPECT_FALSE(QFile::exists(files.filePath("rf_edit.txt")));
  // The refused export leaves every other file untouched.
  EXPECT_EQ(test_support::ReadBytes(files.filePath("rf_edit.son").toStdString()), "old");
}

TEST_F(EditorTest, CloseAsksTheSaveQuestion) {
  Start();
  const QString path = files.filePath("board.stak");
  QFile::copy(kExample, path);
  // Cancel keeps the window; No closes it without saving.
  TStakForm* doc = frame->OpenDocument(path);
  QPointer<TStakForm> guard(doc);
  doc->document.MarkUnsaved();
  prompts.answers = {Answer::Cancel};
  EXPECT_FALSE(doc->close());
  // The question names the file without its folder.
  EXPECT_EQ(prompts.Texts("yesnocancel"),
            QStringList({"Save changes to material file board.stak ?"}));
  EXPECT_TRUE(doc->document.Changed());
  // The Cancel answer was consumed above, so this close gets No.
  prompts.answers = {Answer::No};
  EXPECT_TRUE(doc->close());
  // Lets the close finish before the child windows are counted.
  QApplication::processEvents();
  EXPECT_TRUE(frame->MdiArea->subWindowList().isEmpty());  // the cross-section went with it

  // Yes saves.
  doc = frame->OpenDocument(path);
  // The edit goes through the document, so it is marked changed, and the saved file then holds the
  // new name in quotes.
  editor_test::ChangeDocument(doc, [](model::Tstak& s) {
    return model::SetCell(s, 0, model::CellField::DielectricName, "Vacuum");
  });
  EXPECT_TRUE(doc->document.Changed());
  prompts.answers = {Answer::Yes};
  EXPECT_TRUE(doc->close());
  EXPECT_TRUE(
      QString::fromStdString(test_support::ReadBytes(path.toStdString())).contains("\"Vacuum\""));
}

TEST_F(EditorTest, YesWithoutASaveKeepsTheDocumentAndTheFrame) {
  Start();
  // A bare unnamed name has no folder, so saving it needs the Save As dialog.
  TStakForm* doc = frame->OpenDocument("unnamed1.stak");
  doc->document.MarkUnsaved();
  // Yes, then the name dialog is cancelled: the changes must not be lost.
  prompts.answers = {Answer::Yes};
  prompts.files.push_back({});
  EXPECT_FALSE(frame->close());
  EXPECT_EQ(frame->Documents().size(), 1);
  EXPECT_TRUE(doc->document.Changed());
  // Preferences are written only when a close completes; this one was cancelled.
  EXPECT_FALSE(Store().contains("Preferences/DisplayMode"));  // nothing written

  // Yes, then the write fails: an error naming the file, and still nothing lost.
  prompts.answers = {Answer::Yes};
  // Writing into a folder that does not exist fails, so the Save As goes through but the save does
  // not.
  prompts.files.push_back({files.filePath("missing/folder/x.stak"), 1});
  EXPECT_FALSE(doc->close());
  ASSERT_EQ(prompts.Texts("error").size(), 1);
  EXPECT_TRUE(prompts.Texts("error")[0].contains("missing/folder/x.stak"));
  EXPECT_TRUE(doc->document.Changed());
  // A failed write leaves the document with its old name, not the one chosen in the dialog.
  EXPECT_EQ(doc->FileName(), "unnamed1.stak");
}

TEST_F(EditorTest, OpeningImportsShowsTheImportMessage) {
  Start();
  // Opening a project file through Open, with filter entry 2, runs an importer.
  prompts.files.push_back({QStringLiteral(STAKWISE_TEST_DATA "/son/v12_mil_crlf.son"), 2});
  frame->FileOpen1->trigger();
  ASSERT_EQ(prompts.Texts("information").size(), 1);
  TStakForm* son = frame->GetActiveDocument();
  ASSERT_NE(son, nullptr);
  EXPECT_GT(son->Stak().DielectricCount(), 0);
  // The imported document starts as unchanged, and the memo holds the text that was read.
  EXPECT_FALSE(son->document.Changed());
  EXPECT_FALSE(son->ImportMemo->toPlainText().isEmpty());

  prompts.files.push_back({QStringLiteral(STAKWISE_TEST_DATA "/slm/board_codes.slm"), 1});
  // Import adds the stack-up as another document.
  frame->FileImport1->trigger();
  EXPECT_EQ(frame->Documents().size(), 2);
  EXPECT_GT(frame->GetActiveDocument()->Stak().DielectricCount(), 0);

  // The EM stack-up XML: copper outside the laminate lies on an air band, named after the load.
  prompts.files.push_back({QStringLiteral(STAKWISE_TEST_DATA "/emxml/board_two_layer.xml"), 3});
  frame->FileImport1->trigger();
  ASSERT_EQ(frame->Documents().size(), 3);
  // There are three notes, one from each of the three imports so far.
  ASSERT_EQ(prompts.Texts("information").size(), 3);
  EXPECT_TRUE(prompts.Texts("information")[2].contains(
      "layer TopCu lies above the dielectrics (z 800 to 835 µm): an air band"));
  // The XML import also carries the one via of the test board.
  EXPECT_EQ(frame->GetActiveDocument()->Stak().ViaCount(), 1);
  EXPECT_TRUE(frame->GetActiveDocument()->ImportMemo->toPlainText().startsWith("<?xml"));

  // The extension decides in any letter case; a name no reader takes opens nothing.
  QFile::copy(QStringLiteral(STAKWISE_TEST_DATA "/slm/board_codes.slm"),
              files.filePath("board.SLM"));
  prompts.files.push_back({files.filePath("board.SLM"), 1});
  frame->FileImport1->trigger();
  EXPECT_EQ(frame->Documents().size(), 4);
  EXPECT_GT(frame->GetActiveDocument()->Stak().DielectricCount(), 0);
  prompts.files.push_back({files.filePath("board.slm.txt"), 1});
  frame->FileImport1->trigger();
  EXPECT_EQ(frame->Documents().size(), 4);
}

TEST_F(EditorTest, CommandLineFileOpensOnceTheFrameIsShown) {
  // The file is passed on the command line, with the frame not yet shown by Start().
  Start({QStringLiteral(STAKWISE_TEST_DATA "/son/v12_mil_crlf.son")}, false);
  frame->show();
  // Nothing is read, and no message shown, before the frame is on screen.
  EXPECT_TRUE(frame->Documents().isEmpty());
  EXPECT_TRUE(prompts.Texts("information").isEmpty());
  // The queued open runs only when events are processed.
  QApplication::processEvents();
  ASSERT_EQ(frame->Documents().size(), 1);
  EXPECT_EQ(prompts.Texts("information").size(), 1);
}

TEST_F(EditorTest, CommandLineAndDroppedFilesOpenTheFirstOnly) {
  // Only the first command-line file is opened; the second is ignored.
  Start({kExample, "second.stak"});
  ASSERT_EQ(frame->Documents().size(), 1);
  EXPECT_EQ(frame->Documents()[0]->FileName(), kExample);
  EXPECT_EQ(frame->Documents()[0]->Stak().DielectricCount(), 4);
  // Likewise, only the first dropped file is opened.
  frame->FilesDropped(
      {files.filePath("a.stak"), files.filePath("b.stak"), files.filePath("c.stak")});
  ASSERT_EQ(frame->Documents().size(), 2);
  EXPECT_EQ(frame->Documents()[1]->FileName(), files.filePath("a.stak"));
  // A path that does not exist still opens a document under that name, with an empty stack-up.
  EXPECT_EQ(frame->Documents()[1]->Stak().DielectricCount(), 0);  // no such file: empty
}

TEST_F(EditorTest, PreferencesOkSwitchesIconsAndRedrawsCancelDoesNot) {
  Start();
  TStakForm* doc = frame->OpenDocument(kExample);
  ui::TSettingsDialog* s = frame->Objects().SettingsDialog;
  // The dialog is run by this function instead of by the user: FormShow loads the current values,
  // the controls are changed, and OK applies them.
  prompts.onDialog = [](QDialog* dialog) {
    auto* settings = static_cast<ui::TSettingsDialog*>(dialog);
    settings->FormShow();
    settings->LargeIconsCheckbox->setChecked(false);
    settings->RadioProportional->setChecked(true);
    settings->btnOKClick();
    return settings->result();
  };
  frame->acPreferences->trigger();
  EXPECT_FALSE(s->LargeIcons);
  // The proportional option is display mode 2, which reaches the open document's stack-up as well.
  EXPECT_EQ(s->DisplayMode, 2);
  EXPECT_EQ(doc->ActionToolBar2->iconSize(), QSize(16, 16));
  EXPECT_EQ(doc->PreviewForm->ActionToolBar1->iconSize(), QSize(16, 16));
  EXPECT_EQ(doc->Stak().DisplayMode, 2);

  prompts.onDialog = [](QDialog* dialog) {
    auto* settings = static_cast<ui::TSettingsDialog*>(dialog);
    settings->FormShow();
    settings->LargeIconsCheckbox->setChecked(true);
    // Cancelling discards the checkbox change: the icons stay small everywhere.
    settings->reject();
    return settings->result();
  };
  frame->acPreferences->trigger();
  EXPECT_FALSE(s->LargeIcons);
  EXPECT_EQ(frame->ToolBar->iconSize(), QSize(16, 16));

  // The fixed-height action sets mode 1 directly, without the dialog, and passes it on to the open
  // document.
  frame->acFixedHeight->trigger();
  EXPECT_EQ(s->DisplayMode, 1);
  EXPECT_EQ(doc->Stak().DisplayMode, 1);
}

// The Help menu offers only what works: the guide inside the program, and Check for Update
// only where the build names the project's page.
TEST_F(EditorTest, HelpCommandsOpenTheGuideAndTheProjectPageOfTheBuild) {
  Start();
  QMenu* help = nullptr;
  // The Help menu is found by its text, including the ampersand.
  for (QAction* a : frame->menuBar()->actions()) {
    if (a->text() == QStringLiteral("&Help")) help = a->menu();
  }
  ASSERT_NE(help, nullptr);
  // Lists the visible entries of the menu, without separators, so that hidden actions do not
  // count.
  auto entries = [help] {
    QStringList texts;
    for (QAction* a : help->actions()) {
      if (!a->isSeparator() && a->isVisible()) texts << a->text();
    }
    return texts;
  };
  // One entry opens the guide; none opens an address of nowhere.
  EXPECT_EQ(entries(), QStringList({"&User guide", "&Keyboard shortcuts", "&About..."}));
  // With no project page set, the update command opens nothing.
  frame->UpdateCheck->trigger();
  EXPECT_TRUE(prompts.opened.isEmpty());
  prompts.onDialog = [](QDialog* dialog) {
    auto* about = static_cast<ui::TAboutBox*>(dialog);
    about->show();
    EXPECT_FALSE(about->UpdateButton->isVisible());
    EXPECT_FALSE(about->Comments->isVisible());
    // With no page, the comments link does nothing either.
    about->CommentsClick();
    about->accept();
    return about->result();
  };
  frame->HelpAbout1->trigger();
  EXPECT_TRUE(prompts.opened.isEmpty());

  const QString page = QStringLiteral("https://example.org/stakwise/");
  // Setting a page makes the update entry visible and gives the About box its button and link.
  frame->SetProjectPage(page);
  EXPECT_EQ(entries(),
            QStringList({"&User guide", "&Keyboard shortcuts", "&Check for Update", "&About..."}));
  frame->UpdateCheck->trigger();
  prompts.onDialog = [](QDialog* dialog) {
    auto* about = static_cast<ui::TAboutBox*>(dialog);
    about->show();
    EXPECT_TRUE(about->UpdateButton->isVisible());
    EXPECT_TRUE(about->Comments->isVisible());
    about->CommentsClick();
    return about->result();
  };
  frame->HelpAbout1->trigger();
  // The update command and the comments link each open the page once.
  EXPECT_EQ(prompts.opened, QStringList({page, page}));
  EXPECT_TRUE(prompts.Texts("error").isEmpty());
  // A desktop that cannot open it is said so.
  prompts.externalOpens = false;
  frame->UpdateCheck->trigger();
  ASSERT_EQ(prompts.Texts("error").size(), 1);
  EXPECT_TRUE(prompts.Texts("error").front().contains(page));
}

TEST(FilterList, EntriesOfTheBarFormTurnIntoQtNameFilters) {
  // Description and pattern alternate between bars, and each pair becomes one Qt name filter, with
  // semicolons between patterns turned into spaces.
  EXPECT_EQ(ui::FilterList(QStringLiteral("Sonnet models |*.son|Images|*.png;*.svg")),
            QStringList({"Sonnet models (*.son)", "Images (*.png *.svg)"}));
}

// A Save As the user cancels leaves the document as it was read: its text is still the file's,
// so the problems still name the file's lines.
TEST_F(EditorTest, ACancelledSaveAsLeavesTheDocumentAsRead) {
  Start();
  const QString path = files.filePath("board.stak");
  // Two dielectric lines whose contents make Check report at least one problem, each tied to a
  // line of the file.
  test_support::WriteBytes(path.toStdString(),
                           "DIEL 10 0.5 1 0 0 0 \"Low\"\nDIEL 20 4 1 0 0 0 \"Core\"\n");
  TStakForm* doc = frame->OpenDocument(path);
  ASSERT_TRUE(doc->document.ReadTextShown());
  // The problems are recorded before the Save As, so that their count and first line can be
  // compared afterwards.
  const auto before = doc->document.Check();
  ASSERT_FALSE(before.empty());
  prompts.files.push_back({});
  // The cancelled Save As must not turn the shown text into regenerated text, which would move the
  // problems' lines.
  EXPECT_FALSE(doc->SaveStakFileAs());
  EXPECT_TRUE(doc->document.ReadTextShown());
  EXPECT_EQ(doc->document.Check().size(), before.size());
  EXPECT_EQ(doc->document.Check().front().line, before.front().line);
  EXPECT_FALSE(doc->document.Changed());
}

TEST_F(EditorTest, AnImportedProjectIsNeverOfferedAsTheExportNorReplacedUnasked) {
  Start();
  const std::string original =
      test_support::ReadBytes(STAKWISE_TEST_DATA "/son/v16_mm_variables.son");
  const QString project = files.filePath("coupler.son");
  test_support::WriteBytes(project.toStdString(), original);
  TStakForm* doc = frame->OpenDocument(project);
  ASSERT_GT(doc->Stak().DielectricCount(), 0);
  // The proposal is a name of its own, also after the stack-up was saved beside the project.
  for (bool saved : {false, true}) {
    SCOPED_TRACE(saved);
    if (saved) {
      prompts.files.push_back({files.filePath("coupler.stak"), 1});
      ASSERT_TRUE(doc->SaveStakFileAs());
    }
    prompts.asked.clear();
    prompts.files.push_back({});
    frame->FileExport1->trigger();
    ASSERT_EQ(prompts.Texts("save").size(), 1);
    // The proposed export name takes an "_export" suffix, so it never equals the project's own
    // name.
    EXPECT_TRUE(prompts.Texts("save")[0].endsWith("preset:" + files.filePath("coupler_export")))
        << prompts.Texts("save")[0].toStdString();
  }
  // Chosen anyway, the project's geometry is named and kept unless the user says Yes.
  const QString question =
      "coupler.son holds 8 polygons that an export does not keep.\nDo you want to replace it "
      "with the stack-up alone?";
  prompts.asked.clear();
  // Typing the project's name with entry 1 targets coupler.son itself.
  prompts.files.push_back({files.filePath("coupler"), 1});
  frame->FileExport1->trigger();
  // No Yes is queued for this question, so the project stays byte for byte as it was.
  EXPECT_EQ(prompts.Texts("yesno"), QStringList({question}));
  EXPECT_EQ(test_support::ReadBytes(project.toStdString()), original);
  prompts.asked.clear();
  prompts.answers = {Answer::Yes};
  prompts.files.push_back({files.filePath("coupler"), 1});
  frame->FileExport1->trigger();
  EXPECT_EQ(prompts.Texts("yesno"), QStringList({question}));
  // With Yes the export replaces the project.
  EXPECT_NE(test_support::ReadBytes(project.toStdString()), original);
}

TEST_F(EditorTest, SaveNeverWritesTheStackUpOverAProjectWhoseNameHoldsStak) {
  Start();
  const std::string original =
      test_support::ReadBytes(STAKWISE_TEST_DATA "/son/v16_mm_variables.son");
  QDir(files.path()).mkdir("designs.stak");
  // One name has "stak" inside the file name and the other inside the folder name; both are still
  // projects that end in .son.
  for (const QString& name :
       {files.filePath("coupler.stakeholder.son"), files.filePath("designs.stak/coupler.son")}) {
    SCOPED_TRACE(name.toStdString());
    test_support::WriteBytes(name.toStdString(), original);
    TStakForm* doc = frame->OpenDocument(name);
    EXPECT_GT(doc->Stak().DielectricCount(), 0);  // read as the project it is
    prompts.asked.clear();
    prompts.files.push_back({});  // the Save As dialog, cancelled
    // Save goes to the Save As dialog instead of writing over the project; the cancelled dialog
    // makes it fail.
    EXPECT_FALSE(doc->SaveStakFile());
    EXPECT_EQ(prompts.Texts("save").size(), 1);
    EXPECT_EQ(test_support::ReadBytes(name.toStdString()), original);
  }
}

// File > Apply to design: every change is shown before anything is written; No leaves the
// project as it was, Yes writes it and keeps the original beside it.
TEST_F(EditorTest, ApplyToDesignShowsTheChangesAndWritesOnlyWhenConfirmed) {
  // A temporary folder of this test's own, apart from the fixture's files folder.
  test_support::TempDir dir;
  const std::string project = dir.file("coupler.son");
  const std::string original =
      test_support::ReadBytes(std::string(STAKWISE_TEST_DATA) + "/son/apply/two_levels_crlf.son");
  test_support::WriteBytes(project, original);
  Start();
  TStakForm* doc = frame->OpenDocument(QString::fromStdString(project));
  ASSERT_NE(doc, nullptr);
  // The film in the stack-up gets thicker than the project's.
  const int film = 1;
  ASSERT_GT(doc->Stak().DielectricCount(), film);
  // Thickens the second dielectric, index 1, by one unit in the stack-up only; the edit reports
  // success.
  doc->document.Apply("Edit thickness", [&](model::Tstak& s) {
    s.DielectricList[film]->thickness += 1;
    return model::EditResult{true, {}, model::EntryRef{}};
  });

  const struct {
    Answer answer;
    bool written;
  } steps[] = {{Answer::No, false}, {Answer::Yes, true}};
  for (const auto& step : steps) {
    prompts.asked.clear();
    prompts.files.push_back({QString::fromStdString(project), 1});
    prompts.answers.push_back(step.answer);
    frame->FileApplyToDesign1->trigger();
    // There are two prompts: the design file dialog, then the yes/no question listing the changes.
    ASSERT_EQ(prompts.asked.size(), 2u);
    EXPECT_EQ(prompts.asked[1].kind, "yesno");
    // The question numbers dielectrics from 1, so index 1 appears as "Dielectric 2".
    EXPECT_TRUE(prompts.asked[1].text.contains("Dielectric 2 (Film) thickness: "))
        << prompts.asked[1].text.toStdString();
    EXPECT_EQ(test_support::ReadBytes(project) != original, step.written);
    // A backup with ".bak" appended appears only when the project is written.
    EXPECT_EQ(std::filesystem::exists(project + ".bak"), step.written);
  }
  // After the Yes, the backup holds the project as it was before any apply.
  EXPECT_EQ(test_support::ReadBytes(project + ".bak"), original);

  // A design that does not fit is named, and nothing is written.
  const std::string board = dir.file("other.kicad_pcb");
  // A board file of another format, which the stack-up cannot be applied to.
  test_support::WriteBytes(board, "(kicad_pcb (version 20211014)\n");
  prompts.asked.clear();
  prompts.files.push_back({QString::fromStdString(board), 1});
  frame->FileApplyToDesign1->trigger();
  ASSERT_EQ(prompts.asked.size(), 2u);
  // The second prompt is an error naming the board instead of a yes/no question.
  EXPECT_EQ(prompts.asked[1].kind, "error");
  EXPECT_TRUE(prompts.asked[1].text.contains("other.kicad_pcb"))
      << prompts.asked[1].text.toStdString();
  EXPECT_EQ(test_support::ReadBytes(board), "(kicad_pcb (version 20211014)\n");
}
