/*
 * A fixed 24 x 22 widget that keeps the swatch image of its colour index and paints it over white.
 */
#include "ui/dialogs/pattern_swatch.h"

#include <QPainter>

#include "ui/dialogs/pattern_palette.h"

namespace ui {

TPatternSwatch::TPatternSwatch(QWidget* parent) : QWidget(parent) {
  setFixedSize(24, 22);
  setIndex(0);
}

void TPatternSwatch::setIndex(int p) {
  index_ = p;
  image_ = PatternSwatch(p);
  update();
}

void TPatternSwatch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  painter.drawImage(0, 0, image_);
}

}  // namespace ui
