// The cross-section window fitted to its size, its hover texts and its picture export.
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSvgRenderer>

#include "editor_test_support.h"
#include "model/physical_z.h"
#include "ui/document/preview_form.h"

using editor_test::EditorTest;
using ui::TPreviewForm;
using ui::TStakForm;

namespace {

const QString kBoard = QStringLiteral(STAKWISE_EXAMPLES "/rf_board_4layer.stak");
const QString kBackEnd = QStringLiteral(STAKWISE_EXAMPLES "/ic_backend_6metal.stak");

// The right end of the rightmost "er=" text, as the surface paints it.
int RightmostErEnd(const TPreviewForm* preview) {
  int right = -1;
  for (const auto& p : preview->scene().primitives) {
    const auto* label = std::get_if<drawing::SceneLabel>(&p);
    if (label && label->text.starts_with("er=")) right = std::max(right, label->x);
  }
  return right;
}

}  // namespace

TEST_F(EditorTest, AfterTilingEveryDrawingShowsItsRightHandLabelsOrAScrollBar) {
  const struct {
    int documents, frameWidth;
    bool scrolls;
  } cases[] = {{4, 1000, true}, {1, 2000, false}};
  for (const auto& c : cases) {
    Start();
    frame->resize(c.frameWidth, 900);
    for (int i = 0; i < c.documents; ++i) frame->OpenDocument(i % 2 ? kBackEnd : kBoard);
    frame->WindowTileVertical2->trigger();
    QApplication::processEvents();
    for (TStakForm* doc : frame->Documents()) {
      TPreviewForm* preview = doc->PreviewForm;
      const int visible = preview->ScrollBox1->viewport()->width();
      const int surface = preview->Drawing->width();
      ASSERT_GT(visible, 0);
      EXPECT_EQ(preview->scene().width, surface);
      EXPECT_EQ(surface, std::max(visible, drawing::kNarrowestWidth));
      const int er = RightmostErEnd(preview);
      ASSERT_GT(er, 0);
      QScrollBar* bar = preview->ScrollBox1->horizontalScrollBar();
      if (c.scrolls) {
        EXPECT_LT(visible, er);
        // Scrolled to the right the labels come into view.
        EXPECT_TRUE(bar->isVisible());
        EXPECT_EQ(bar->maximum(), surface - visible);
        EXPECT_LE(er, bar->maximum() + visible);
      } else {
        EXPECT_LE(er, visible);
        EXPECT_FALSE(bar->isVisible());
      }
    }
    // Maximised, the drawing is laid out again for the whole width.
    TPreviewForm* preview = frame->Documents().first()->PreviewForm;
    preview->showMaximized();
    QApplication::processEvents();
    const int visible = preview->ScrollBox1->viewport()->width();
    EXPECT_EQ(preview->Drawing->width(), visible);
    EXPECT_EQ(RightmostErEnd(preview), visible - 60);
    EXPECT_EQ(preview->SurfaceHeight(), preview->VisibleHeight());  // still zoomed to fit
    TearDown();
    SetUp();
  }
}

TEST_F(EditorTest, HoveringAMetalShowsItsZRange) {
  Start();
  TStakForm* doc = frame->OpenDocument(kBoard);
  TPreviewForm* preview = doc->PreviewForm;
  preview->SetSurfaceHeight(700);
  const model::Tstak& stak = doc->Stak();
  int hovered = 0;
  for (int m = 0; m < stak.MetalCount(); ++m) {
    const model::TMetal* metal = stak.GetMetal(m);
    const drawing::TDrawingItem* hit = nullptr;
    for (const auto& item : preview->scene().aDrawingList) {
      if (item.theObject == drawing::StakObject(metal)) hit = &item;
    }
    if (!hit) continue;  // not drawn
    ++hovered;
    const QString tip = preview->ToolTipAt(hit->xmax - 3, (hit->ymin + hit->ymax) / 2);
    const auto z = model::ComputePhysicalZ(stak).metals[static_cast<size_t>(m)];
    ASSERT_TRUE(z.has_value());
    EXPECT_TRUE(tip.startsWith("Metal " + QString::fromStdString(metal->LayerName)))
        << tip.toStdString();
    const QString range = z->zmin == z->zmax
                              ? "z = " + QString::fromStdString(model::FloatToGeneral(z->zmin))
                              : "z = " + QString::fromStdString(model::FloatToGeneral(z->zmin)) +
                                    " … " + QString::fromStdString(model::FloatToGeneral(z->zmax));
    EXPECT_TRUE(tip.contains(range + " µm")) << tip.toStdString();
  }
  EXPECT_GE(hovered, 3);
  EXPECT_TRUE(preview->ToolTipAt(2, 2).isEmpty());
}

TEST_F(EditorTest, ExportedPicturesOpenAndShowTheWholeDrawing) {
  Start();
  TStakForm* doc = frame->OpenDocument(kBoard);
  TPreviewForm* preview = doc->PreviewForm;
  preview->resize(700, 500);
  QApplication::processEvents();
  preview->SetSurfaceHeight(900);  // taller than the window: the picture still holds all of it
  preview->selectedObject = doc->Stak().GetMetal(0);
  const QSize whole(preview->Drawing->width(), 900);

  // From the context menu with a name typed without extension, and from the File menu.
  prompts.files.push_back({files.filePath("board"), 2});
  preview->ExportPicture1->trigger();
  prompts.files.push_back({files.filePath("board.svg"), 1});
  frame->MdiArea->setActiveSubWindow(doc);
  frame->FileExportPicture1->trigger();
  ASSERT_TRUE(prompts.Texts("save")[0].endsWith("preset:" + kBoard.left(kBoard.size() - 5)));

  QImage png(files.filePath("board.png"));
  ASSERT_FALSE(png.isNull());
  EXPECT_EQ(png.size(), whole);
  // The highlight stays out of the picture.
  int red = 0;
  for (int y = 0; y < png.height(); ++y) {
    for (int x = 0; x < png.width(); ++x) red += png.pixel(x, y) == qRgb(255, 0, 0);
  }
  EXPECT_EQ(red, 0);
  QSvgRenderer svg(files.filePath("board.svg"));
  ASSERT_TRUE(svg.isValid());
  EXPECT_EQ(svg.defaultSize(), whole);

  // Adding the extension asks before replacing; No keeps the file.
  QFile::resize(files.filePath("board.png"), 10);
  prompts.files.push_back({files.filePath("board"), 2});
  prompts.answers.push_back(ui::Answer::No);
  preview->ExportPictureExecute();
  EXPECT_EQ(QFile(files.filePath("board.png")).size(), 10);
  ASSERT_EQ(prompts.Texts("yesnocancel").size(), 1);
  EXPECT_TRUE(prompts.Texts("yesnocancel")[0].startsWith("board.png already exists."));

  // A folder that does not exist: an error naming the file, nothing written.
  prompts.files.push_back({files.filePath("missing/board.png"), 2});
  preview->ExportPictureExecute();
  ASSERT_EQ(prompts.Texts("error").size(), 1);
  EXPECT_TRUE(prompts.Texts("error")[0].contains("board.png"));
}
