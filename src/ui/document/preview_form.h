// The cross-section window of a document: a scrollable drawing that can be zoomed, clicked to
// select (the document window follows), double-clicked to edit and copied to the clipboard.
#pragma once

#include <QImage>
#include <QMdiSubWindow>
#include <QWidget>
#include <memory>

#include "drawing/cross_section.h"
#include "drawing/scene.h"
#include "model/stak.h"
#include "ui/frame/app_objects.h"

class QAction;
class QMdiArea;
class QMenu;
class QScrollArea;
class QToolBar;

namespace ui {

struct SurfaceTextWidths;
class TStakForm;
class TPreviewForm;

// The paint surface: as wide as the scroll area, its height is the zoom.
class TDrawingSurface : public QWidget {
  Q_OBJECT

 public:
  explicit TDrawingSurface(TPreviewForm* owner);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  TPreviewForm* owner_;
  bool pressedLeft_ = false;
};

class TPreviewForm : public QMdiSubWindow {
  Q_OBJECT

 public:
  // Joins the frame's area (when given) before it takes its stored placement.
  // objects: the frame's dialogs (the settings); none in a window made alone.
  explicit TPreviewForm(QMdiArea* area = nullptr, AppObjects* objects = nullptr);
  ~TPreviewForm() override;

  int mousex = 0;
  int mousey = 0;
  bool allowClose = false;
  drawing::StakObject selectedObject;
  TStakForm* StakForm = nullptr;
  const model::Tstak* aStak = nullptr;  // the document's, read only

  QToolBar* ActionToolBar1;
  QScrollArea* ScrollBox1;
  TDrawingSurface* Drawing;
  QMenu* PopupMenu1 = nullptr;
  QAction* ZoomIn1;
  QAction* ZoomOut1;
  QAction* ZoomAll1;
  QAction* CopyClip1;
  QAction* ExportPicture1;
  // In the context menu over a metal: the line calculator on that metal.
  QAction* LineCalculator1 = nullptr;

  // The last drawn picture and its hit list.
  const drawing::Scene& scene() const { return scene_; }

  // Copies the display mode and limits of the preferences into the stack-up.
  void SetDisplaySettings();
  // Lays the stack-up out for the surface's size and repaints it.
  void DrawStackup();
  void setLargeIcons();
  void setSmallIcons();
  // Builds the context menu from the frame's view-mode commands and the document's commands.
  void BuildPopupMenu(QAction* acFixedHeight, QAction* acProportionalView);

  void acZoominExecute();
  void acZoomoutExecute();
  void acZoomallExecute();
  void CopyClip1Execute();
  // The visible part of the drawing as a picture (what the copy puts on the clipboard).
  QImage VisibleImage();
  // Saves the whole drawing, at the window's layout and zoom, as an SVG or PNG file.
  void ExportPictureExecute();
  // The whole drawing without the highlight, laid out for the surface's size; texts measured
  // in the window's font for a PNG, by the estimate SVG output uses otherwise.
  drawing::Scene PictureScene(bool png) const;
  // The hover text at a point of the surface; empty over the background.
  QString ToolTipAt(int x, int y) const;

  void DrawingMouseDown(int x, int y);
  void DrawingClick();
  void DrawingDblClick();
  // The context menu for a right-click at `pos` of the surface.
  void DrawingContextMenu(const QPoint& pos, const QPoint& globalPos);

  int SurfaceHeight() const;
  int VisibleHeight() const;
  void SetSurfaceHeight(int height);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  AppObjects* app_ = nullptr;
  TSettingsDialog* Settings() const { return app_ ? app_->SettingsDialog : nullptr; }
  // The surface is as wide as the visible area, but never narrower than the narrowest layout.
  void FitSurfaceWidth();
  // Layout options for the surface's size and the preferences; `measured` uses the font.
  drawing::DrawOptions SurfaceOptions(bool measured) const;
  // Fits the width, and the height too while the drawing is zoomed to fit.
  void FitSurface();
  drawing::Scene scene_;
  bool shownOnce_ = false;
  bool fitted_ = false;
  int pictureFilterIndex_ = 1;
  QString contextMetal_;                                   // the metal under the last right-click
  mutable std::shared_ptr<SurfaceTextWidths> textWidths_;  // made when first drawn
};

}  // namespace ui
