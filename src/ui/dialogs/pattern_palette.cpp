/*
 * Draws the colour-index palette picture once and cuts swatches out of it. DrawPalette paints each
 * of model::kSwatchCount patterns into a 7-column grid of kPaletteCell-pixel cells. PatternPalette
 * keeps that picture, and PatternSwatch copies a kSwatchSize square from the same cell origin.
 * PatternInk reads the colour straight from the model's swatch table.
 */
#include "ui/dialogs/pattern_palette.h"

#include <QPainter>
#include <algorithm>

#include "model/pattern_swatches.h"

namespace ui {

namespace {

// Each cell holds its pattern in a 41-pixel square at (5, 5) with a grey frame around it; the
// swatch is the square's top-left 23 pixels.
QImage DrawPalette() {
  constexpr int kPatternSize = 41;
  QImage image(360, 411, QImage::Format_RGB32);
  image.fill(Qt::white);
  for (int p = 0; p < model::kSwatchCount; ++p) {
    const model::PatternSwatch& s = model::SwatchOf(p);
    const QRgb ink = qRgb(s.r, s.g, s.b);
    // Index 9, for example, lands in column 2 and row 1, so its pattern starts at (107, 56).
    const int left = kPaletteCell * (p % 7) + 5;
    const int top = kPaletteCell * (p / 7) + 5;
    for (int y = 0; y < kPatternSize; ++y) {
      for (int x = 0; x < kPatternSize; ++x) {
        if (model::PatternInk(s.kind, x, y)) image.setPixel(left + x, top + y, ink);
      }
    }
    QPainter painter(&image);
    painter.setPen(QColor(160, 160, 160));
    // The frame runs from one pixel before the pattern to one pixel after its 41st pixel, so it
    // never covers ink.
    painter.drawRect(left - 1, top - 1, kPatternSize + 1, kPatternSize + 1);
  }
  return image;
}

}  // namespace

const QImage& PatternPalette() {
  // Built on the first call only; later calls return the same picture.
  static const QImage palette = DrawPalette();
  return palette;
}

QImage PatternSwatch(int p) {
  // An index outside 0..kHighestColorIndex gets the nearest end's swatch, e.g. -3 gives 0 and 60
  // gives 54.
  p = std::clamp(p, 0, kHighestColorIndex);
  return PatternPalette().copy(kPaletteCell * (p % 7) + 5, kPaletteCell * (p / 7) + 5, kSwatchSize,
                               kSwatchSize);
}

QColor PatternInk(int p) {
  const model::PatternSwatch& s = model::SwatchOf(p);
  return QColor(s.r, s.g, s.b);
}

}  // namespace ui
