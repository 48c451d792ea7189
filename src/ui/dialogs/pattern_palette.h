// The palette of colour-index swatches shown by the metal and via dialogs: 7 columns by 8 rows
// of 51-pixel cells, each a one-colour pattern on white.
#pragma once

#include <QColor>
#include <QImage>

namespace ui {

inline constexpr int kPaletteCell = 51;
inline constexpr int kSwatchSize = 23;
inline constexpr int kHighestColorIndex = 54;

// The whole palette picture, 360 x 411 pixels; cell 55 repeats cell 0.
const QImage& PatternPalette();
// The 23 x 23 swatch of colour index p (0..54), cut from the palette picture.
QImage PatternSwatch(int p);
// The ink colour of colour index p (0..55).
QColor PatternInk(int p);

}  // namespace ui
