#include "scene_qt/scene_painter.h"

#include <QFontMetrics>
#include <QHash>
#include <QPen>
#include <QPolygonF>
#include <QString>
#include <algorithm>
#include <mutex>
#include <type_traits>
#include <variant>

namespace ui {

namespace {

QColor ToQColor(drawing::Color c) {
  return QColor(c.r, c.g, c.b);
}

QPen ScenePen(drawing::Color color, int width) {
  QPen pen(ToQColor(color), std::max(1, width));
  pen.setJoinStyle(Qt::MiterJoin);
  return pen;
}

void PaintRectangle(QPainter& painter, const drawing::SceneRectangle& r) {
  const int left = std::min(r.x1, r.x2), right = std::max(r.x1, r.x2);
  const int top = std::min(r.y1, r.y2), bottom = std::max(r.y1, r.y2);
  painter.setCompositionMode(r.penMode == drawing::PenMode::Mask
                                 ? QPainter::RasterOp_SourceAndDestination
                                 : QPainter::CompositionMode_SourceOver);
  // The fill stays inside the outline, so in mask mode no pixel is mixed twice.
  const QRect inside(left + 1, top + 1, right - left - 1, bottom - top - 1);
  if (inside.width() > 0 && inside.height() > 0) {
    const Qt::BrushStyle style =
        r.brushStyle == drawing::BrushStyle::Solid ? Qt::SolidPattern : Qt::BDiagPattern;
    painter.fillRect(inside, QBrush(ToQColor(r.brushColor), style));
  }
  // A QRect w wide is stroked over w + 1 columns: the outline runs through both corners.
  painter.setPen(ScenePen(r.penColor, r.penWidth));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRect(left, top, right - left, bottom - top));
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Widths of label texts in the font of the last scene painted; the same labels come back with
// every repaint and refresh. One cache behind a lock, not one per thread: this code also runs in a
// module the converter loads, where thread-local storage is allocated late and dynamically.
struct WidthCache {
  QString font;
  QHash<QString, int> widths;
};
WidthCache widthCache;
std::mutex widthCacheLock;

void UseWidthsOf(const QFont& font, const QPaintDevice* device) {
  const QString key =
      font.key() + QLatin1Char('@') + QString::number(device ? device->logicalDpiX() : 0);
  // A bound keeps a long session with ever new names from growing it without end.
  if (key != widthCache.font || widthCache.widths.size() > 20000) {
    widthCache.widths.clear();
    widthCache.font = key;
  }
}

int LabelWidth(const QFontMetrics& metrics, const QString& text) {
  auto it = widthCache.widths.constFind(text);
  if (it != widthCache.widths.constEnd()) return *it;
  const int width = metrics.horizontalAdvance(text);
  widthCache.widths.insert(text, width);
  return width;
}

void PaintLabel(QPainter& painter, const drawing::SceneLabel& label) {
  const QString text = QString::fromStdString(label.text);
  const QFontMetrics metrics = painter.fontMetrics();
  // Measuring shapes the text as much as drawing does: only labels that need it are measured,
  // and each text once for as long as the font stays.
  const bool measured = label.alignment != drawing::Alignment::Left || label.opaque;
  const int width = measured ? LabelWidth(metrics, text) : 0;
  int left = label.x;
  if (label.alignment == drawing::Alignment::Right) {
    left = label.x - width;
  } else if (label.alignment == drawing::Alignment::Center) {
    left = label.x - width / 2;
  }
  if (label.opaque) {
    painter.fillRect(QRect(left, label.y, width, metrics.height()), ToQColor(label.background));
  }
  painter.setPen(ToQColor(label.fontColor));
  painter.drawText(QPoint(left, label.y + metrics.ascent()), text);
}

void PaintLine(QPainter& painter, const drawing::SceneLine& line) {
  painter.setPen(ScenePen(line.color, line.penWidth));
  painter.drawLine(line.x1, line.y1, line.x2, line.y2);
}

void PaintCircle(QPainter& painter, const drawing::SceneCircle& c) {
  painter.setPen(ScenePen(c.penColor, c.penWidth));
  painter.setBrush(ToQColor(c.brushColor));
  painter.drawEllipse(QRect(c.left, c.top, c.right - c.left, c.bottom - c.top));
}

void PaintPolyline(QPainter& painter, const drawing::ScenePolyline& line) {
  QPolygonF polygon;
  polygon.reserve(static_cast<qsizetype>(line.points.size()));
  for (const drawing::ScenePoint& p : line.points) polygon << QPointF(p.x, p.y);
  painter.setPen(ScenePen(line.color, line.penWidth));
  painter.drawPolyline(polygon);
}

void PaintRaster(QPainter& painter, const drawing::SceneRaster& r) {
  if (r.columns <= 0 || r.rows <= 0) return;
  QImage samples(r.columns, r.rows, QImage::Format_RGB32);
  for (int y = 0; y < r.rows; ++y) {
    auto* row = reinterpret_cast<QRgb*>(samples.scanLine(y));
    for (int x = 0; x < r.columns; ++x) {
      const drawing::Color& c = r.samples[static_cast<size_t>(y) * r.columns + x];
      row[x] = qRgb(c.r, c.g, c.b);
    }
  }
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.drawImage(QRectF(r.left, r.top, r.width, r.height), samples);
  painter.restore();
}

}  // namespace

QFont SceneFont(const drawing::Scene& scene) {
  QFont font;
  font.setFamilies({QString::fromStdString(scene.fontFamily), QStringLiteral("DejaVu Sans"),
                    QStringLiteral("Verdana"), QStringLiteral("Sans Serif")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(std::max(1, scene.fontPixelSize));
  return font;
}

void PaintScene(QPainter& painter, const drawing::Scene& scene) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.setBackgroundMode(Qt::TransparentMode);
  painter.setFont(SceneFont(scene));
  const std::lock_guard<std::mutex> cacheHeld(widthCacheLock);
  UseWidthsOf(painter.font(), painter.device());
  for (const auto& primitive : scene.primitives) {
    std::visit(
        [&](const auto& p) {
          using T = std::decay_t<decltype(p)>;
          if constexpr (std::is_same_v<T, drawing::SceneRectangle>) {
            PaintRectangle(painter, p);
          } else if constexpr (std::is_same_v<T, drawing::SceneLabel>) {
            PaintLabel(painter, p);
          } else if constexpr (std::is_same_v<T, drawing::SceneLine>) {
            PaintLine(painter, p);
          } else if constexpr (std::is_same_v<T, drawing::SceneCircle>) {
            PaintCircle(painter, p);
          } else if constexpr (std::is_same_v<T, drawing::ScenePolyline>) {
            PaintPolyline(painter, p);
          } else {
            static_assert(std::is_same_v<T, drawing::SceneRaster>);
            PaintRaster(painter, p);
          }
        },
        primitive);
  }
  painter.restore();
}

QImage RenderSceneImage(const drawing::Scene& scene, const QRect& visible) {
  if (visible.width() <= 0 || visible.height() <= 0) return {};
  QImage image(visible.size(), QImage::Format_RGB32);
  if (image.isNull()) return image;
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.translate(-visible.topLeft());
  // Hatch tiles stay anchored to the scene, not to the copied part.
  painter.setBrushOrigin(0, 0);
  PaintScene(painter, scene);
  painter.end();
  return image;
}

QImage RenderSceneImage(const drawing::Scene& scene) {
  return RenderSceneImage(scene, QRect(0, 0, scene.width, scene.height));
}

}  // namespace ui
