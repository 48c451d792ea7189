/*
 * Shows a stack-up's cross-section in an MDI window. A TDrawingSurface inside a scroll area paints
 * the scene laid out last and forwards mouse, tooltip and resize events to its TPreviewForm. The
 * form lays the stack-up out for the surface's current size, so zooming is just changing the
 * surface height while the width follows the viewport. Clicks pick entries from the scene's hit
 * list and pass them to the owning TStakForm, which edits them. The same layout code makes the
 * pictures for export and the clipboard.
 */
#include "ui/document/preview_form.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <memory>
#include <string>
#include <unordered_map>

#include "drawing/entry_tooltip.h"
#include "drawing/preview_geometry.h"
#include "model/physical_z.h"
#include "scene_qt/scene_painter.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/document/picture_export.h"
#include "ui/document/stak_form.h"
#include "ui/frame/app_objects.h"
#include "ui/frame/frame_menus.h"
#include "ui/frame/icons.h"
#include "ui/frame/registry.h"
#include "ui/tools/line_calculator_window.h"

namespace ui {

// The font metrics and the widths already measured, kept together so that the layout's width
// callback can hold both through one shared pointer.
struct SurfaceTextWidths {
  QFontMetrics metrics;
  std::unordered_map<std::string, int> cache;
};

TDrawingSurface::TDrawingSurface(TPreviewForm* owner) : QWidget(nullptr), owner_(owner) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TDrawingSurface::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  PaintScene(painter, owner_->scene());
}

void TDrawingSurface::mousePressEvent(QMouseEvent* event) {
  owner_->DrawingMouseDown(event->position().toPoint().x(), event->position().toPoint().y());
  pressedLeft_ = event->button() == Qt::LeftButton;
}

void TDrawingSurface::mouseReleaseEvent(QMouseEvent* event) {
  // A click counts only when the left button both went down and came up inside the surface;
  // releasing after dragging outside cancels it.
  if (pressedLeft_ && event->button() == Qt::LeftButton &&
      rect().contains(event->position().toPoint())) {
    owner_->DrawingClick();
  }
  pressedLeft_ = false;
}

void TDrawingSurface::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  owner_->DrawingMouseDown(event->position().toPoint().x(), event->position().toPoint().y());
  // Clearing the flag keeps the release that follows the double-click from running a second
  // selection.
  pressedLeft_ = false;
  owner_->DrawingDblClick();
}

void TDrawingSurface::contextMenuEvent(QContextMenuEvent* event) {
  owner_->DrawingContextMenu(event->pos(), event->globalPos());
}

bool TDrawingSurface::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  auto* help = static_cast<QHelpEvent*>(event);
  const QString text = owner_->ToolTipAt(help->pos().x(), help->pos().y());
  // Over the background the tip is hidden and the event ignored, yet the event is still reported
  // as handled, so QWidget shows no tip of its own.
  if (text.isEmpty()) {
    QToolTip::hideText();
    event->ignore();
  } else {
    QToolTip::showText(help->globalPos(), text, this);
  }
  return true;
}

void TDrawingSurface::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Every resize lays the scene out again, because the layout depends on the surface's width and
  // height.
  owner_->DrawStackup();
}

TPreviewForm::TPreviewForm(QMdiArea* area, AppObjects* objects)
    : QMdiSubWindow(nullptr), app_(objects) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Stakwise"));
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(11);
  setFont(f);

  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  ActionToolBar1 = new QToolBar(content);
  ActionToolBar1->setFixedHeight(42);
  ActionToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  auto action = [&](int icon, const QString& caption, const QString& hint, auto handler) {
    auto* a = new QAction(StakIcon(icon), caption, this);
    a->setToolTip(hint);
    a->setStatusTip(hint);
    connect(a, &QAction::triggered, this, handler);
    return a;
  };
  ZoomIn1 = action(kIconZoomIn, QStringLiteral("Zoom in"), QStringLiteral("Zoom in"),
                   &TPreviewForm::acZoominExecute);
  ZoomOut1 = action(kIconZoomOut, QStringLiteral("Zoom out"), QStringLiteral("Zoom out"),
                    &TPreviewForm::acZoomoutExecute);
  ZoomAll1 = action(kIconZoomAll, QStringLiteral("Zoom all"), QStringLiteral("Zoom to fit"),
                    &TPreviewForm::acZoomallExecute);
  CopyClip1 = action(kIconCopy, QStringLiteral("Copy to clipboard"),
                     QStringLiteral("Copy cross section view to clipboard"),
                     &TPreviewForm::CopyClip1Execute);
  ExportPicture1 = action(kIconExport, QStringLiteral("Export picture..."),
                          QStringLiteral("Save the whole cross section as an SVG or PNG picture"),
                          &TPreviewForm::ExportPictureExecute);
  // Each toolbar item is a separate action with its own mnemonic caption; triggering it triggers
  // the form's action, so the toolbar and the menu run the same handler.
  auto toolButton = [&](QAction* a, const QString& caption) {
    auto* item = ActionToolBar1->addAction(a->icon(), caption);
    item->setToolTip(a->toolTip());
    item->setStatusTip(a->statusTip());
    connect(item, &QAction::triggered, a, &QAction::trigger);
  };
  toolButton(ZoomIn1, QStringLiteral("&Zoom in"));
  toolButton(ZoomOut1, QStringLiteral("Z&oom out"));
  toolButton(ZoomAll1, QStringLiteral("Zoo&m all"));
  ActionToolBar1->addSeparator();
  toolButton(CopyClip1, QStringLiteral("&Copy to clipboard"));
  layout->addWidget(ActionToolBar1);

  ScrollBox1 = new QScrollArea(content);
  // Narrower than the drawing's narrowest layout, the window scrolls sideways; zoomed to fit,
  // it needs no scroll bar at all.
  ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The surface keeps its own size: its height is the zoom and is set by SetSurfaceHeight, not by
  // the scroll area.
  ScrollBox1->setWidgetResizable(false);
  // The wheel scrolls by its own delta in pixels anywhere over the window.
  ScrollBox1->viewport()->installEventFilter(this);
  Drawing = new TDrawingSurface(this);
  Drawing->resize(884, 1000);
  ScrollBox1->setWidget(Drawing);
  layout->addWidget(ScrollBox1);
  setWidget(content);

  if (area) area->addSubWindow(this);
  LeaveCloseKeysToTheFrame(this);
  setGeometry(400, 0, 884, 662);
  // The stored placement, with 884 x 662 as the fallback size, is read only when the window is not
  // minimized.
  if (!isMinimized()) registry::ReadPlacement(this, QStringLiteral("preview_"), QSize(884, 662));
}

TPreviewForm::~TPreviewForm() {
  // The pointer is cleared only while it still points here, so a document window that already
  // refers to another preview is left alone.
  if (StakForm && StakForm->PreviewForm == this) StakForm->PreviewForm = nullptr;
}

void TPreviewForm::SetDisplaySettings() {
  if (!StakForm || !Settings()) return;
  const TSettingsDialog& s = *Settings();
  const model::Tstak& stak = StakForm->Stak();
  // When ModeLimits gives no limits for the mode, the stack-up's current minimum and maximum
  // display thickness are passed back unchanged.
  const auto limits = drawing::ModeLimits(s.DisplayMode, s.MinDisplayHeight, s.MaxDisplayHeight);
  StakForm->document.SetDisplay(s.DisplayMode,
                                limits ? limits->minDisplayThick : stak.MinDisplayThick,
                                limits ? limits->maxDisplayThick : stak.MaxDisplayThick);
}

drawing::DrawOptions TPreviewForm::SurfaceOptions(bool measured) const {
  drawing::DrawOptions options;
  options.width = Drawing->width();
  options.height = Drawing->height();
  options.metalLoss = Settings() ? Settings()->MetalLoss() : drawing::kShowResistance;
  if (measured) {
    // The layout measures texts in the font the surface paints them with; the same texts come
    // back with every redraw, so each is measured once.
    if (!textWidths_) {
      // Made once, on the first measured layout, from the scene font on the surface's device; the
      // mutable member lets this const method create it.
      textWidths_ = std::make_shared<SurfaceTextWidths>(
          SurfaceTextWidths{QFontMetrics(SceneFont(drawing::Scene{}), Drawing), {}});
    }
    // The lambda captures the shared pointer by value, so the cache stays alive as long as any
    // copy of the callback does.
    options.textWidth = [widths = textWidths_](std::string_view text) {
      auto& cache = widths->cache;
      if (cache.size() > 20000) cache.clear();  // ever new names must not grow it without end
      // Each new text is inserted with width 0 and measured once; later calls return the stored
      // width.
      auto [it, added] = cache.try_emplace(std::string(text), 0);
      if (added) {
        it->second = widths->metrics.horizontalAdvance(
            QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
      }
      return it->second;
    };
    options.textHeight = textWidths_->metrics.height();
  }
  return options;
}

void TPreviewForm::DrawStackup() {
  if (!aStak) return;
  drawing::DrawOptions options = SurfaceOptions(true);
  // Only the window's own drawing carries the selection highlight; PictureScene leaves it out.
  options.selectedObject = selectedObject;
  scene_ = drawing::DrawStackup(*aStak, options);
  Drawing->update();
}

drawing::Scene TPreviewForm::PictureScene(bool png) const {
  if (!aStak) return {};
  // Laid out fresh from the stack-up at the surface's current size, without selectedObject, and
  // measured with the font only when png is true.
  return drawing::DrawStackup(*aStak, SurfaceOptions(png));
}

QString TPreviewForm::ToolTipAt(int x, int y) const {
  if (!aStak) return {};
  const drawing::StakObject entry = drawing::TooltipObjectAt(scene_, x, y);
  if (drawing::IsNone(entry)) return {};
  const int metalLoss = Settings() ? Settings()->MetalLoss() : drawing::kShowResistance;
  // ComputePhysicalZ runs for each tooltip shown; nothing here caches its result.
  return QString::fromStdString(
      drawing::EntryTooltip(*aStak, model::ComputePhysicalZ(*aStak), entry, metalLoss));
}

void TPreviewForm::ExportPictureExecute() {
  if (!aStak) return;
  // The suggested name is the document's file name without its extension, and the scene is built
  // only after a path is chosen, for the chosen format.
  ExportPicture(this, pictureFilterIndex_,
                StakForm ? WithoutSuffix(StakForm->FileName()) : QString(),
                [this](bool png) { return PictureScene(png); });
}

void TPreviewForm::setLargeIcons() {
  ActionToolBar1->setIconSize(QSize(32, 32));
}
void TPreviewForm::setSmallIcons() {
  ActionToolBar1->setIconSize(QSize(16, 16));
}

// The document's commands appear only if StakForm is set before this runs; without it the menu
// holds just zoom, view mode, copy and export.
void TPreviewForm::BuildPopupMenu(QAction* acFixedHeight, QAction* acProportionalView) {
  PopupMenu1 = new QMenu(this);
  QMenu* zoom = PopupMenu1->addMenu(QStringLiteral("Zoom"));
  zoom->addActions({ZoomIn1, ZoomOut1, ZoomAll1});
  QMenu* view = PopupMenu1->addMenu(QStringLiteral("View mode"));
  if (acFixedHeight) view->addAction(acFixedHeight);
  if (acProportionalView) view->addAction(acProportionalView);
  auto* copy =
      PopupMenu1->addAction(CopyClip1->icon(), QStringLiteral("Copy picture to clipboard"));
  connect(copy, &QAction::triggered, CopyClip1, &QAction::trigger);
  PopupMenu1->addAction(ExportPicture1);
  PopupMenu1->addSeparator();
  if (StakForm) {
    // The item takes the caption and status tip of the document's command, but it runs on the
    // metal remembered at the right-click, not on the table's selection.
    LineCalculator1 = PopupMenu1->addAction(StakForm->LineCalculator1->text());
    LineCalculator1->setStatusTip(StakForm->LineCalculator1->statusTip());
    connect(LineCalculator1, &QAction::triggered, this, [this] {
      if (StakForm) StakForm->OpenLineCalculator(contextMetal_);
    });
    PopupMenu1->addAction(StakForm->Edit1);
    PopupMenu1->addAction(StakForm->Delete1);
    QMenu* add = PopupMenu1->addMenu(QStringLiteral("Add"));
    add->addActions({StakForm->AddMetalHere, StakForm->AddViaHere, StakForm->AddDielectricAbove1,
                     StakForm->AddDielectricBelow1});
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(StakForm->Split1);
  }
}

int TPreviewForm::SurfaceHeight() const {
  return Drawing->height();
}
int TPreviewForm::VisibleHeight() const {
  return ScrollBox1->viewport()->height();
}

void TPreviewForm::SetSurfaceHeight(int height) {
  FitSurfaceWidth();
  Drawing->resize(Drawing->width(), std::max(height, 1));
  // The drawing counts as fitted only when its height equals the visible height exactly; zooming
  // in or out usually clears this, and FitSurface then stops refitting the height.
  fitted_ = Drawing->height() == VisibleHeight();
  DrawStackup();
}

void TPreviewForm::FitSurfaceWidth() {
  const int visible = ScrollBox1->viewport()->width();
  if (visible <= 0) return;
  // Example: with a 600-pixel viewport the surface is 600 wide, unless kNarrowestWidth is larger;
  // then the surface takes that width and the scroll area scrolls sideways.
  const int width = std::max(visible, drawing::kNarrowestWidth);
  if (Drawing->width() != width) Drawing->resize(width, Drawing->height());
}

void TPreviewForm::FitSurface() {
  FitSurfaceWidth();
  // A drawing zoomed to fit stays fitted when the window changes its size.
  if (fitted_ && Drawing->height() != VisibleHeight() && VisibleHeight() > 0) {
    SetSurfaceHeight(drawing::ZoomAllHeight(VisibleHeight()));
  }
}

// Zoom to fit derives the new height from the viewport's height; zoom in derives it from the
// surface's height, and zoom out from both.
void TPreviewForm::acZoomallExecute() {
  SetSurfaceHeight(drawing::ZoomAllHeight(VisibleHeight()));
}

void TPreviewForm::acZoominExecute() {
  SetSurfaceHeight(drawing::ZoomInHeight(SurfaceHeight()));
}

void TPreviewForm::acZoomoutExecute() {
  SetSurfaceHeight(drawing::ZoomOutHeight(SurfaceHeight(), VisibleHeight()));
}

QImage TPreviewForm::VisibleImage() {
  // The scroll bar values are the surface's offset, so this rectangle is the part of the surface
  // in view, clipped to the surface when the surface is smaller than the viewport.
  const int left = ScrollBox1->horizontalScrollBar()->value();
  const int top = ScrollBox1->verticalScrollBar()->value();
  QRect visible(left, top, ScrollBox1->viewport()->width(), ScrollBox1->viewport()->height());
  visible = visible.intersected(Drawing->rect());
  DrawStackup();
  return RenderSceneImage(scene_, visible);
}

void TPreviewForm::CopyClip1Execute() {
  // Pending events are processed first, so that a queued resize or repaint is done before the
  // picture is taken.
  QApplication::processEvents();
  QImage image = VisibleImage();
  if (!image.isNull()) QApplication::clipboard()->setImage(image);
}

void TPreviewForm::DrawingMouseDown(int x, int y) {
  mousex = x;
  mousey = y;
}

void TPreviewForm::DrawingClick() {
  // A click on the background empties selectedObject, which removes the highlight, but leaves the
  // document window's selection as it was.
  selectedObject = drawing::ObjectAt(scene_.aDrawingList, mousex, mousey);
  if (StakForm && !drawing::IsNone(selectedObject)) StakForm->SelectEntry(selectedObject);
  QApplication::processEvents();
  DrawStackup();
}

void TPreviewForm::DrawingDblClick() {
  DrawingClick();
  if (!StakForm || drawing::IsNone(selectedObject)) return;
  if (std::holds_alternative<const model::TDielectric*>(selectedObject)) {
    StakForm->DielectricGridDblClick();
  } else if (std::holds_alternative<const model::TMetal*>(selectedObject)) {
    StakForm->MetalGridDblClick();
  } else {
    StakForm->ViaGridDblClick();
  }
}

void TPreviewForm::DrawingContextMenu(const QPoint& pos, const QPoint& globalPos) {
  if (!PopupMenu1) return;
  // The metal is kept by name: the document may change while the menu is open.
  const drawing::StakObject hit = drawing::ObjectAt(scene_.aDrawingList, pos.x(), pos.y());
  // The menu is about the entry under the pointer: it becomes the selected one, as a click
  // would make it.
  if (!drawing::IsNone(hit) && hit != selectedObject) {
    DrawingMouseDown(pos.x(), pos.y());
    DrawingClick();
  }
  const auto* metal = std::get_if<const model::TMetal*>(&hit);
  // Only a metal under the pointer sets the name; elsewhere the name is empty and the line
  // calculator item is hidden.
  contextMetal_ = metal ? LineMetalName(**metal) : QString();
  if (LineCalculator1) LineCalculator1->setVisible(!contextMetal_.isEmpty());
  PopupMenu1->popup(globalPos);
}

void TPreviewForm::closeEvent(QCloseEvent* event) {
  // The placement is saved on every close request, including the ones that only minimize the
  // window.
  registry::WritePlacement(this, QStringLiteral("preview_"));
  if (allowClose) {
    event->accept();
    return;
  }
  // While its document is open the window only gets out of the way.
  event->ignore();
  showMinimized();
}

void TPreviewForm::showEvent(QShowEvent* event) {
  QMdiSubWindow::showEvent(event);
  // Only the first show zooms to fit; later shows keep whatever zoom is set then.
  if (!shownOnce_) {
    shownOnce_ = true;
    acZoomallExecute();
    // The scroll area gets its final size once the layout has run: fit again then.
    QTimer::singleShot(0, this, [this] { acZoomallExecute(); });
  }
}

bool TPreviewForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Wheel) {
    wheelEvent(static_cast<QWheelEvent*>(event));
    return true;
  }
  // The surface is always as wide as the visible area.
  if (event->type() == QEvent::Resize && watched == ScrollBox1->viewport()) FitSurface();
  return QMdiSubWindow::eventFilter(watched, event);
}

void TPreviewForm::wheelEvent(QWheelEvent* event) {
  QScrollBar* bar = ScrollBox1->verticalScrollBar();
  // Example: a wheel notch of 120 angle units away from the user moves the view 120 pixels up;
  // setValue clamps the value to the bar's range.
  bar->setValue(bar->value() - event->angleDelta().y());
  event->accept();
}

void TPreviewForm::resizeEvent(QResizeEvent* event) {
  QMdiSubWindow::resizeEvent(event);
  FitSurface();
}

}  // namespace ui
