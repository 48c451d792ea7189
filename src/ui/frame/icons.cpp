/*
 * Draws every icon of the program with QPainter at run time: each picture is a few shapes on a
 * 32-unit square, scaled to the pixmap's size. Draw picks the shapes by icon index and shares
 * small helpers between icons, such as the page, the three-layer stack, the arrow and the plus.
 * StakIcon renders an index at 16 and 32 pixels the first time it is asked for and keeps the
 * result in a static cache. AppIcon draws the program's icon at four sizes on each call.
 */
#include "ui/frame/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <array>

namespace ui {

namespace {

// Everything is drawn on a 32-unit grid and scaled to the pixmap.
void DrawPage(QPainter& p, QColor fill) {
  // The outline cuts the top right corner from (20,3) to (26,9); the two lines after it draw the
  // fold inside that cut.
  QPainterPath page;
  page.moveTo(7, 3);
  page.lineTo(20, 3);
  page.lineTo(26, 9);
  page.lineTo(26, 29);
  page.lineTo(7, 29);
  page.closeSubpath();
  p.setBrush(fill);
  p.setPen(QPen(QColor(60, 60, 60), 1.5));
  p.drawPath(page);
  p.drawLine(QPointF(20, 3), QPointF(20, 9));
  p.drawLine(QPointF(20, 9), QPointF(26, 9));
}

void DrawStack(QPainter& p) {
  // There are three layers 6 units high with 1-unit gaps: their tops are at 6, 13 and 20, so the
  // stack spans y 6 to 26.
  const QColor colors[] = {QColor(178, 176, 223), QColor(230, 230, 230), QColor(150, 200, 150)};
  for (int i = 0; i < 3; ++i) {
    p.setBrush(colors[i]);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.drawRect(QRectF(4, 6 + i * 7, 24, 6));
  }
}

void DrawArrow(QPainter& p, QPointF from, QPointF to, QColor color) {
  p.setPen(QPen(color, 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(from, to);
  // The head starts at the tip: the line runs from `to` back towards `from`, and setLength and
  // setAngle keep its start. So each stroke is 7 units long from the tip, at 35 degrees to either
  // side of the shaft.
  QLineF line(to, from);
  QLineF a = line;
  a.setLength(7);
  a.setAngle(line.angle() + 35);
  QLineF b = line;
  b.setLength(7);
  b.setAngle(line.angle() - 35);
  p.drawLine(a);
  p.drawLine(b);
}

void DrawPlus(QPainter& p, QPointF c, QColor color) {
  p.setPen(QPen(color, 3.5, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(c - QPointF(6, 0), c + QPointF(6, 0));
  p.drawLine(c - QPointF(0, 6), c + QPointF(0, 6));
}

// kind 0 draws a plus in the lens, 2 a square, and any other value only the bar, as for kind 1.
void DrawLens(QPainter& p, int kind) {
  p.setPen(QPen(QColor(50, 50, 50), 3));
  p.setBrush(QColor(220, 235, 255));
  p.drawEllipse(QPointF(13, 13), 9, 9);
  p.setPen(QPen(QColor(90, 60, 30), 4.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(20, 20), QPointF(28, 28));
  p.setPen(QPen(QColor(20, 20, 120), 2.5));
  if (kind != 2) p.drawLine(QPointF(8, 13), QPointF(18, 13));
  if (kind == 0) p.drawLine(QPointF(13, 8), QPointF(13, 18));
  if (kind == 2) {
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(8.5, 8.5, 9, 9));
  }
}

// Only the first n rectangles are drawn, so unused ones can be empty; each window gets a 3-unit
// bar along its top edge.
void DrawWindows(QPainter& p, const std::array<QRectF, 3>& rects, int n) {
  for (int i = 0; i < n; ++i) {
    p.setPen(QPen(QColor(40, 40, 90), 1.5));
    p.setBrush(QColor(250, 250, 250));
    p.drawRect(rects[i]);
    p.setBrush(QColor(70, 100, 170));
    p.drawRect(QRectF(rects[i].left(), rects[i].top(), rects[i].width(), 3));
  }
}

// An index with no case draws nothing, which leaves a transparent picture.
void Draw(QPainter& p, int index) {
  switch (index) {
    case kIconNew:
      DrawPage(p, Qt::white);
      DrawPlus(p, QPointF(22, 22), QColor(0, 140, 0));
      break;
    case kIconOpen:
      p.setPen(QPen(QColor(120, 90, 20), 1.5));
      p.setBrush(QColor(240, 200, 90));
      p.drawRect(QRectF(3, 9, 24, 18));
      p.setBrush(QColor(250, 220, 120));
      p.drawPolygon(QPolygonF({{6, 14}, {30, 14}, {27, 27}, {3, 27}}));
      break;
    case kIconSave:
      p.setPen(QPen(QColor(30, 30, 70), 1.5));
      p.setBrush(QColor(60, 90, 160));
      p.drawRect(QRectF(4, 4, 24, 24));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(9, 4, 14, 9));
      p.setBrush(QColor(200, 200, 200));
      p.drawRect(QRectF(8, 18, 16, 10));
      break;
    case kIconCopy:
      DrawPage(p, QColor(235, 235, 235));
      // The second page is shifted 4 units right and down; the shift is not undone, as nothing is
      // drawn after it.
      p.translate(4, 4);
      DrawPage(p, Qt::white);
      break;
    case kIconExport:
      DrawStack(p);
      DrawArrow(p, QPointF(12, 27), QPointF(29, 27), QColor(0, 120, 0));
      break;
    case kIconImport:
      DrawStack(p);
      DrawArrow(p, QPointF(29, 27), QPointF(12, 27), QColor(0, 90, 170));
      break;
    case kIconPreferences: {
      p.setPen(QPen(QColor(70, 70, 70), 4));
      // Four 24-unit strokes through the centre at 45-degree steps give eight spokes. save and
      // restore start each rotation from the unrotated grid instead of adding to the last one.
      for (int i = 0; i < 4; ++i) {
        p.save();
        p.translate(16, 16);
        p.rotate(i * 45);
        p.drawLine(QPointF(-12, 0), QPointF(12, 0));
        p.restore();
      }
      p.setPen(QPen(QColor(70, 70, 70), 2));
      p.setBrush(QColor(180, 180, 180));
      p.drawEllipse(QPointF(16, 16), 8, 8);
      p.setBrush(Qt::white);
      p.drawEllipse(QPointF(16, 16), 3, 3);
      break;
    }
    case kIconTileVertical:
      DrawWindows(p, {QRectF(3, 4, 12, 24), QRectF(17, 4, 12, 24), QRectF()}, 2);
      break;
    case kIconTileHorizontal:
      DrawWindows(p, {QRectF(3, 3, 26, 12), QRectF(3, 17, 26, 12), QRectF()}, 2);
      break;
    case kIconCascade:
      DrawWindows(p, {QRectF(2, 2, 18, 14), QRectF(7, 8, 18, 14), QRectF(12, 14, 18, 14)}, 3);
      break;
    case kIconEdit:
      p.setPen(QPen(QColor(60, 60, 60), 1.5));
      p.setBrush(QColor(250, 200, 60));
      p.drawPolygon(QPolygonF({{22, 3}, {29, 10}, {12, 27}, {5, 20}}));
      p.setBrush(QColor(60, 60, 60));
      p.drawPolygon(QPolygonF({{5, 20}, {12, 27}, {3, 29}}));
      break;
    case kIconDelete:
      p.setPen(QPen(QColor(200, 30, 30), 5, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(7, 7), QPointF(25, 25));
      p.drawLine(QPointF(25, 7), QPointF(7, 25));
      break;
    case kIconAdd:
      p.setPen(QPen(QColor(0, 140, 0), 5, Qt::SolidLine, Qt::FlatCap));
      p.drawLine(QPointF(6, 16), QPointF(26, 16));
      p.drawLine(QPointF(16, 6), QPointF(16, 26));
      break;
    case kIconClone:
      p.setPen(QPen(QColor(40, 40, 90), 1.5));
      p.setBrush(QColor(200, 210, 240));
      p.drawRect(QRectF(4, 4, 16, 16));
      p.setBrush(QColor(230, 235, 250));
      p.drawRect(QRectF(12, 12, 16, 16));
      break;
    case kIconMoveUp:
      DrawArrow(p, QPointF(16, 28), QPointF(16, 5), QColor(30, 80, 160));
      break;
    case kIconMoveDown:
      DrawArrow(p, QPointF(16, 4), QPointF(16, 27), QColor(30, 80, 160));
      break;
    case kIconZoomIn:
      DrawLens(p, 0);
      break;
    case kIconZoomAll:
      DrawLens(p, 2);
      break;
    case kIconZoomOut:
      DrawLens(p, 1);
      break;
    case kIconAddAbove:
    case kIconAddBelow: {
      // For above, the layer sits in the lower half with the plus over it; for below, the two swap
      // places.
      bool above = index == kIconAddAbove;
      p.setPen(QPen(QColor(60, 60, 60), 1));
      p.setBrush(QColor(178, 176, 223));
      p.drawRect(QRectF(3, above ? 18 : 4, 26, 10));
      DrawPlus(p, QPointF(16, above ? 9 : 23), QColor(0, 140, 0));
      break;
    }
    case kIconSplit:
      p.setPen(QPen(QColor(60, 60, 60), 1));
      p.setBrush(QColor(178, 176, 223));
      p.drawRect(QRectF(3, 4, 26, 10));
      p.drawRect(QRectF(3, 18, 26, 10));
      p.setPen(QPen(QColor(200, 30, 30), 2, Qt::DashLine));
      // The dashed line lies in the 4-unit gap between the two layers, y 14 to 18.
      p.drawLine(QPointF(1, 16), QPointF(31, 16));
      break;
    case kIconMerge:
      p.setPen(QPen(QColor(60, 60, 60), 1));
      p.setBrush(QColor(178, 176, 223));
      p.drawRect(QRectF(3, 10, 26, 14));
      DrawArrow(p, QPointF(16, 1), QPointF(16, 10), QColor(0, 120, 0));
      DrawArrow(p, QPointF(16, 31), QPointF(16, 24), QColor(0, 120, 0));
      break;
    case kIconClose:
      DrawPage(p, Qt::white);
      p.setPen(QPen(QColor(200, 30, 30), 3.5, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(12, 14), QPointF(22, 24));
      p.drawLine(QPointF(22, 14), QPointF(12, 24));
      break;
    case kIconHelp: {
      p.setPen(QPen(QColor(20, 60, 140), 2));
      p.setBrush(QColor(70, 120, 200));
      p.drawEllipse(QPointF(16, 16), 13, 13);
      QFont font;
      // The pixel size is in grid units, so the mark scales with the picture like the shapes.
      font.setPixelSize(20);
      font.setBold(true);
      p.setFont(font);
      p.setPen(Qt::white);
      p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("?"));
      break;
    }
    case kIconAddMetal:
      p.setPen(QPen(QColor(60, 60, 60), 1));
      p.setBrush(QColor(178, 176, 223));
      p.drawRect(QRectF(2, 14, 28, 14));
      p.setBrush(QColor(230, 160, 60));
      p.drawRect(QRectF(6, 24, 14, 4));
      DrawPlus(p, QPointF(22, 8), QColor(0, 140, 0));
      break;
    case kIconAddVia:
      p.setPen(QPen(QColor(60, 60, 60), 1));
      p.setBrush(QColor(178, 176, 223));
      p.drawRect(QRectF(2, 14, 28, 14));
      p.setBrush(QColor(200, 200, 200));
      p.drawRect(QRectF(10, 14, 6, 14));
      DrawPlus(p, QPointF(24, 8), QColor(0, 140, 0));
      break;
    case kIconUndo:
    case kIconRedo: {
      // A half turn ending in an arrow head, to the left for undo and mirrored for redo.
      if (index == kIconRedo) {
        // translate then scale maps each x to 32 - x, mirroring the drawing about the grid's
        // vertical centre.
        p.translate(32, 0);
        p.scale(-1, 1);
      }
      QPainterPath turn;
      turn.moveTo(24, 26);
      turn.cubicTo(31, 20, 27, 8, 16, 8);
      turn.lineTo(9, 8);
      p.setPen(QPen(QColor(30, 80, 160), 3.5, Qt::SolidLine, Qt::RoundCap));
      p.setBrush(Qt::NoBrush);
      p.drawPath(turn);
      QPainterPath head;
      head.moveTo(3, 8);
      head.lineTo(11, 2);
      head.lineTo(11, 14);
      head.closeSubpath();
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(30, 80, 160));
      p.drawPath(head);
      break;
    }
    default:
      break;
  }
}

QPixmap Picture(int index, int size) {
  QPixmap pixmap(size, size);
  // The pixmap is filled with transparent first, as a new pixmap's content is uninitialized, so
  // the area no shape covers stays see-through.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // Example: size 16 scales by 0.5, so the 32-unit grid fills the pixmap.
  p.scale(size / 32.0, size / 32.0);
  Draw(p, index);
  return pixmap;
}

}  // namespace

QIcon StakIcon(int index) {
  // There is one icon per index, made on first request; a null icon marks one not made yet.
  // QPixmap needs the application object, so the first call must follow its creation.
  static std::array<QIcon, kIconCount> cache;
  // An index outside the enum's range, such as -1, gives a null icon.
  if (index < 0 || index >= kIconCount) return {};
  if (cache[index].isNull()) {
    QIcon icon;
    // Two sizes are drawn; QIcon picks among them for any other size.
    icon.addPixmap(Picture(index, 16));
    icon.addPixmap(Picture(index, 32));
    cache[index] = icon;
  }
  return cache[index];
}

QIcon AppIcon() {
  QIcon icon;
  // Not cached: each call draws these four sizes again.
  for (int size : {16, 32, 48, 64}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    DrawStack(p);
    p.setPen(QPen(QColor(200, 120, 30), 3));
    // The 3-unit line at y 12.5 covers the gap between the top two layers. The grey bar runs from
    // y 13 down to 26, the bottom of the lowest layer.
    p.drawLine(QPointF(8, 12.5), QPointF(20, 12.5));
    p.setBrush(QColor(200, 200, 200));
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.drawRect(QRectF(17, 13, 4, 13));
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace ui
