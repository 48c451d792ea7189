// Where the frame puts its windows: Tile with several documents, a new window inside the work
// area, the frame's title, and where the Open dialog starts.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QMdiArea>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>

#include "editor_test_support.h"
#include "scene_qt/scene_painter.h"
#include "ui/document/preview_form.h"
#include "ui/frame/frame_settings.h"
#include "ui/frame/problems_panel.h"
#include "ui/frame/window_tiling.h"
#include "ui/help/help_windows.h"

using editor_test::EditorTest;
using ui::TileDirection;
using ui::TStakForm;

namespace {

const QString kExample = QStringLiteral(STAKWISE_EXAMPLES "/rf_board_4layer.stak");

}  // namespace

TEST(TileCells, CellsCoverTheAreaWithoutOverlapAndWrapBeforeTheyGetUnusable) {
  struct Case {
    QRect area;
    int count;
    TileDirection direction;
    int rows, columns;
  } cases[] = {
      {{0, 0, 900, 600}, 1, TileDirection::Horizontal, 1, 1},
      {{0, 0, 900, 600}, 3, TileDirection::Horizontal, 3, 1},
      // Eight documents in 577 pixels are no eight 72-pixel strips: three rows, three columns.
      {{0, 0, 874, 577}, 8, TileDirection::Horizontal, 3, 3},
      {{0, 0, 1500, 900}, 3, TileDirection::Vertical, 1, 3},
      {{10, 20, 1000, 700}, 5, TileDirection::Vertical, 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " documents");
    const std::vector<QRect> cells = ui::TileCells(c.area, c.count, c.direction);
    ASSERT_EQ(static_cast<int>(cells.size()), c.count);
    QSet<int> lefts, tops;
    for (size_t i = 0; i < cells.size(); ++i) {
      EXPECT_TRUE(c.area.contains(cells[i])) << i;
      lefts << cells[i].left();
      tops << cells[i].top();
      for (size_t j = 0; j < i; ++j) EXPECT_FALSE(cells[i].intersects(cells[j])) << i << " " << j;
    }
    EXPECT_EQ(tops.size(), c.rows);
    EXPECT_EQ(lefts.size(), c.columns);
  }
  EXPECT_TRUE(ui::TileCells(QRect(), 3, TileDirection::Vertical).empty());
}

TEST(TileCells, FitInsideMovesAndShrinksAWindowIntoTheArea) {
  const QRect area(0, 0, 800, 500);
  struct Case {
    QRect window, fitted;
  } cases[] = {
      {{10, 10, 300, 200}, {10, 10, 300, 200}},        // inside already
      {{3000, 2000, 300, 200}, {500, 300, 300, 200}},  // far off to the lower right
      {{-400, -50, 300, 200}, {0, 0, 300, 200}},
      {{100, 100, 884, 662}, {0, 0, 800, 500}},  // larger than the area
  };
  for (const Case& c : cases) EXPECT_EQ(ui::FitInside(c.window, area), c.fitted);
  EXPECT_EQ(ui::FitInside(QRect(5, 5, 10, 10), QRect()), QRect(5, 5, 10, 10));
}

TEST_F(EditorTest, TileGivesEachDocumentItsTableAndCrossSectionSideBySide) {
  Start();
  frame->resize(1200, 800);
  QApplication::processEvents();
  for (int i = 0; i < 4; ++i) frame->OpenDocument(kExample);
  for (QAction* tile : {frame->WindowTileHorizontal2, frame->WindowTileVertical2}) {
    SCOPED_TRACE(tile->text().toStdString());
    tile->trigger();
    QApplication::processEvents();
    const QRect area = frame->MdiArea->viewport()->rect();
    for (TStakForm* doc : frame->Documents()) {
      const QRect table = doc->geometry();
      const QRect section = doc->PreviewForm->geometry();
      EXPECT_TRUE(area.contains(table));
      EXPECT_TRUE(area.contains(section));
      // Side by side: one row, the cross-section right of its table.
      EXPECT_EQ(table.top(), section.top());
      EXPECT_EQ(table.height(), section.height());
      EXPECT_EQ(table.right() + 1, section.left());
      EXPECT_GE(table.height(), 180);
    }
  }
}

TEST_F(EditorTest, ANewWindowOpensInsideTheWorkArea) {
  {
    QSettings store = Store();
    for (const QString prefix : {"stak_", "preview_"}) {
      store.setValue("Window/" + prefix + "xpos", 4000);
      store.setValue("Window/" + prefix + "ypos", 3000);
      store.setValue("Window/" + prefix + "xsize", 2500);
      store.setValue("Window/" + prefix + "ysize", 1800);
    }
  }
  Start();
  frame->resize(1000, 700);
  QApplication::processEvents();
  TStakForm* doc = frame->OpenDocument(kExample);
  QApplication::processEvents();
  const QRect area = frame->MdiArea->viewport()->rect();
  EXPECT_TRUE(area.contains(doc->geometry())) << doc->geometry().x() << "," << doc->geometry().y();
  EXPECT_TRUE(area.contains(doc->PreviewForm->geometry()));
}

TEST(TileCells, FreeCellIsTheLargestCellNoWindowCovers) {
  const QRect area(0, 0, 1200, 700);
  const QRect top(0, 0, 1200, 350), bottom(0, 350, 1200, 350), left(0, 0, 600, 700);
  struct Case {
    std::vector<QRect> taken;
    std::optional<QRect> free;
  } cases[] = {
      {{}, area},
      {{top}, bottom},
      {{bottom}, top},
      {{left}, QRect(600, 0, 600, 700)},
      {{QRect(0, 0, 50, 50)}, QRect(0, 350, 1200, 350)},  // a small window takes a corner
      {{top, bottom}, std::nullopt},
      {{area}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ui::FreeCell(area, c.taken), c.free);
}

namespace {

// The frame's own checks of where its windows are: inside the screen, inside the area, none on
// another, each table beside its cross-section.
void ExpectTidyWindows(const ui::TMainForm& frame) {
  const QRect area = frame.MdiArea->viewport()->rect();
  std::vector<QRect> windows;
  for (TStakForm* doc : frame.Documents()) {
    const QRect table = doc->geometry();
    const QRect section = doc->PreviewForm->geometry();
    EXPECT_TRUE(area.contains(table)) << doc->FileName().toStdString();
    EXPECT_TRUE(area.contains(section)) << doc->FileName().toStdString();
    EXPECT_EQ(table.top(), section.top());
    EXPECT_EQ(table.right() + 1, section.left());
    windows.push_back(table);
    windows.push_back(section);
  }
  for (size_t i = 0; i < windows.size(); ++i) {
    for (size_t j = 0; j < i; ++j) EXPECT_FALSE(windows[i].intersects(windows[j])) << i << " " << j;
  }
}

// The editor started again after Exit, on the same settings.
class PlacementTest : public EditorTest {
 protected:
  void Restart() {
    for (TStakForm* doc : frame->Documents()) doc->document.MarkSaved();
    ASSERT_TRUE(frame->close());
    frame.reset();
    QApplication::processEvents();
    Start();
  }
};

}  // namespace

// The placement tests below run here on the test screen and again on a 1400 x 900 X screen at
// scale 1 and 2 (FramePlacementOnX*): this one checks that screen is the one asked for.
TEST(FramePlacement, TheScreenIsTheOneAskedFor) {
  const QString asked = qEnvironmentVariable("STAKWISE_TEST_SCREEN");
  if (asked.isEmpty()) GTEST_SKIP() << "no screen asked for (STAKWISE_TEST_SCREEN=1400x900@2)";
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QSize size = screen->geometry().size() * screen->devicePixelRatio();
  const QString seen = QStringLiteral("%1x%2@%3")
                           .arg(size.width())
                           .arg(size.height())
                           .arg(screen->devicePixelRatio());
  EXPECT_EQ(seen, asked);
}

TEST_F(PlacementTest, FirstStartFillsFourFifthsOfTheScreenCentred) {
  Start();
  const QRect available = frame->screen()->availableGeometry();
  const QRect outer = frame->frameGeometry();
  EXPECT_TRUE(available.contains(outer)) << outer.width() << "x" << outer.height();
  EXPECT_NEAR(frame->width(), available.width() * 0.8, available.width() * 0.03);
  EXPECT_NEAR(frame->height(), available.height() * 0.8, available.height() * 0.05);
  EXPECT_NEAR(outer.center().x(), available.center().x(), 3);
  EXPECT_NEAR(outer.center().y(), available.center().y(), available.height() * 0.05);
}

// Stored by a larger screen, or before a change of scale: the frame comes back on the screen.
TEST_F(PlacementTest, StoredFramePlacementIsKeptOnTheScreen) {
  {
    QSettings store = Store();
    store.setValue("Window/xpos", 2500);
    store.setValue("Window/ypos", -40);
    store.setValue("Window/xsize", 2600);
    store.setValue("Window/ysize", 1700);
  }
  Start();
  const QRect available = frame->screen()->availableGeometry();
  EXPECT_TRUE(available.contains(frame->frameGeometry()))
      << frame->frameGeometry().x() << "," << frame->frameGeometry().y() << " "
      << frame->frameGeometry().width() << "x" << frame->frameGeometry().height();
}

// Each opened or new document's table and cross-section open side by side in a free part of
// the area; once it is full, every document is tiled. The Problems list's share is no part of
// the area.
TEST_F(PlacementTest, DocumentsOpenSideBySideAndNeverOnEachOther) {
  Start();
  for (int i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    if (i == 3) {
      // Its problems open the Problems list, which takes part of the area.
      frame->OpenDocument(QStringLiteral(STAKWISE_TEST_DATA "/mixed.stak"));
      EXPECT_TRUE(frame->ProblemsPanel->isVisible());
    } else if (i % 2) {
      frame->OpenDocument(kExample);
    } else {
      frame->FileNew1->trigger();
    }
    QApplication::processEvents();
    ASSERT_EQ(frame->Documents().size(), i);
    ExpectTidyWindows(*frame);
    if (i == 1) {
      // The only document gets the whole area.
      const TStakForm* doc = frame->Documents().front();
      EXPECT_EQ(doc->geometry().united(doc->PreviewForm->geometry()),
                frame->MdiArea->viewport()->rect());
    }
  }
}

// Where the windows were at Exit, they are after the next start: the frame, and a tiled pair
// or two (as long as the screen holds them).
TEST_F(PlacementTest, TiledPlacementsComeBackAfterARestart) {
  const QString copy = files.filePath(QStringLiteral("copy.stak"));
  ASSERT_TRUE(QFile::copy(kExample, copy));
  Start();
  const QRect available = frame->screen()->availableGeometry();
  frame->setGeometry(available.adjusted(10, 20, -30, -40));
  QApplication::processEvents();
  frame->OpenDocument(kExample);
  frame->OpenDocument(copy);
  frame->WindowTileHorizontal2->trigger();
  QApplication::processEvents();
  const QRect placed = frame->geometry();
  std::vector<QRect> tiles;
  for (TStakForm* d : frame->Documents()) {
    tiles.push_back(d->geometry());
    tiles.push_back(d->PreviewForm->geometry());
  }
  Restart();
  EXPECT_EQ(frame->geometry(), placed);
  frame->OpenDocument(kExample);
  frame->OpenDocument(copy);
  QApplication::processEvents();
  std::vector<QRect> again;
  for (TStakForm* d : frame->Documents()) {
    again.push_back(d->geometry());
    again.push_back(d->PreviewForm->geometry());
  }
  EXPECT_EQ(again, tiles);

  // A table and cross-section placed by hand, apart, come back where they were.
  TStakForm* first = frame->Documents().front();
  frame->Documents().back()->close();
  QApplication::processEvents();
  first->setGeometry(12, 14, 320, 260);
  first->PreviewForm->setGeometry(340, 30, 280, 240);
  Restart();
  TStakForm* doc = frame->OpenDocument(kExample);
  QApplication::processEvents();
  EXPECT_EQ(doc->geometry(), QRect(12, 14, 320, 260));
  EXPECT_EQ(doc->PreviewForm->geometry(), QRect(340, 30, 280, 240));
}

// The guide's window is no larger than the screen either.
TEST_F(PlacementTest, TheGuideWindowFitsTheScreen) {
  Start();
  frame->HelpGuide1->trigger();
  QApplication::processEvents();
  ASSERT_NE(frame->GuideWindow, nullptr);
  const QSize available = frame->screen()->availableGeometry().size();
  const QSize size = frame->GuideWindow->frameGeometry().size();
  EXPECT_LE(size.width(), available.width());
  EXPECT_LE(size.height(), available.height());
}

TEST_F(EditorTest, TheOpenDialogStartsInTheActiveDocumentsFolder) {
  Start();
  QDir(files.path()).mkdir("boards");
  const QString path = files.filePath("boards/a.stak");
  ASSERT_TRUE(QFile::copy(kExample, path));
  prompts.files.push_back({QString(), 1});
  frame->FileOpen1->trigger();  // nothing open: the dialog's own start
  frame->OpenFile(path);
  prompts.files.push_back({QString(), 1});
  frame->FileOpen1->trigger();
  prompts.files.push_back({QString(), 1});
  frame->FileImport1->trigger();
  frame->FileNew1->trigger();  // a new document has no folder yet
  prompts.files.push_back({QString(), 1});
  frame->FileOpen1->trigger();
  QStringList folders;
  for (const auto& r : prompts.asked) {
    if (r.kind == QLatin1String("open")) folders << r.folder;
  }
  EXPECT_EQ(folders, QStringList({QString(), files.filePath("boards"), files.filePath("boards"),
                                  QString()}));
}

// The frame names the document in front by its file name, maximized or not, and the
// cross-section's title carries its document's "*".
TEST_F(EditorTest, TheFrameTitleNamesTheDocumentInFront) {
  Start();
  EXPECT_EQ(frame->windowTitle(), "Stakwise");
  const QString board = files.filePath("board.stak");
  QFile::copy(kExample, board);
  TStakForm* doc = frame->OpenDocument(board);
  QApplication::processEvents();
  EXPECT_EQ(frame->windowTitle(), QString::fromUtf8("board.stak — Stakwise"));
  doc->showMaximized();
  QTest::qWait(50);
  EXPECT_EQ(frame->windowTitle(), QString::fromUtf8("board.stak — Stakwise"));
  doc->showNormal();
  QTest::qWait(50);
  EXPECT_EQ(frame->windowTitle(), QString::fromUtf8("board.stak — Stakwise"));

  EXPECT_FALSE(doc->PreviewForm->isWindowModified());
  editor_test::AddLines(doc, {"DIEL 1 1 1 0 0 0 \"more\""});
  QApplication::processEvents();
  EXPECT_TRUE(doc->PreviewForm->isWindowModified());
  EXPECT_TRUE(doc->PreviewForm->windowTitle().contains(QStringLiteral("[*]")));
  doc->document.MarkSaved();
  doc->close();
  QApplication::processEvents();
  EXPECT_EQ(frame->windowTitle(), "Stakwise");
}

// The frame's title as the window system shows it names the program once. Needs a real X
// server (the offscreen platform keeps titles to itself): run under xvfb-run as its own test.
TEST_F(EditorTest, TheFrameTitleNamesTheProgramOnce) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    GTEST_SKIP() << "needs the xcb platform";
  }
  ui::SetApplicationIdentity();
  Start();
  TStakForm* doc = frame->OpenDocument(kExample);
  doc->showMaximized();
  QApplication::processEvents();
  QApplication::sync();
  QProcess xprop;
  xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(frame->winId()),
                                        QStringLiteral("_NET_WM_NAME")});
  ASSERT_TRUE(xprop.waitForFinished(10000));
  const QString title = QString::fromUtf8(xprop.readAllStandardOutput());
  EXPECT_TRUE(title.contains(QLatin1String("rf_board_4layer.stak"))) << title.toStdString();
  EXPECT_EQ(title.count(QLatin1String("Stakwise")), 1) << title.toStdString();
}

// A cross-section window about 300 pixels wide shows the whole stack-up after Zoom all: every
// dielectric's name whole, every text inside the surface, and no scroll bar either way.
TEST_F(EditorTest, ANarrowCrossSectionFitsItsWindow) {
  Start();
  frame->resize(1200, 800);
  QApplication::processEvents();
  TStakForm* doc = frame->OpenDocument(kExample);
  ui::TPreviewForm* preview = doc->PreviewForm;
  preview->showNormal();
  preview->setGeometry(0, 0, 300, 560);
  QApplication::processEvents();
  preview->ZoomAll1->trigger();
  QApplication::processEvents();
  EXPECT_FALSE(preview->ScrollBox1->verticalScrollBar()->isVisible());
  EXPECT_FALSE(preview->ScrollBox1->horizontalScrollBar()->isVisible());
  const int width = preview->Drawing->width();
  EXPECT_EQ(width, preview->ScrollBox1->viewport()->width());
  EXPECT_LT(width, 300);
  const QFontMetrics metrics(ui::SceneFont(preview->scene()), preview->Drawing);
  QStringList texts;
  for (const auto& primitive : preview->scene().primitives) {
    const auto* label = std::get_if<drawing::SceneLabel>(&primitive);
    if (!label) continue;
    const QString text = QString::fromStdString(label->text);
    const int w = metrics.horizontalAdvance(text);
    const int left = label->alignment == drawing::Alignment::Left    ? label->x
                     : label->alignment == drawing::Alignment::Right ? label->x - w
                                                                     : label->x - w / 2;
    EXPECT_GE(left, 0) << label->text;
    EXPECT_LE(left + w, width) << label->text;
    texts << text;
  }
  for (const auto& d : doc->Stak().DielectricList) {
    EXPECT_TRUE(texts.contains(QString::fromStdString(d->name))) << d->name;
  }
  for (const auto& v : doc->Stak().ViaList) {
    EXPECT_TRUE(texts.contains(QString::fromStdString(v->LayerName))) << v->LayerName;
  }
  for (const auto& m : doc->Stak().MetalList) {
    if (m->SonLevel.empty()) continue;  // a material, not drawn
    EXPECT_TRUE(texts.contains(QStringLiteral(" %1 ").arg(QString::fromStdString(m->LayerName))))
        << m->LayerName << " in " << texts.join(QLatin1Char('|')).toStdString();
  }

  // Zoomed in it scrolls up and down; Zoom all fits it again.
  preview->ZoomIn1->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(preview->ScrollBox1->verticalScrollBar()->isVisible());
  preview->ZoomAll1->trigger();
  QApplication::processEvents();
  EXPECT_FALSE(preview->ScrollBox1->verticalScrollBar()->isVisible());
}
