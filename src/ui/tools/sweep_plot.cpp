/*
 * Draws a SweepSeries as a line chart on a canvas widget. TSweepCanvas has no drawing of its own
 * and calls TSweepPlot::Paint with its size. Render also uses Paint, so an image matches the
 * screen. FrameOf rebuilds the axis ranges, ticks and plot rectangle from the series, the Quantity
 * choice and the LogFrequency box on every call. Paint and the test accessors (XTicks, YTicks,
 * PlotArea, PointAt) therefore always agree with the next paint. Significant, NiceStep and
 * FrequencyText make the tick steps and labels.
 */
#include "ui/tools/sweep_plot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace ui {

namespace {

// The left margin holds the value labels and the rotated axis title, and the bottom margin holds
// the frequency labels and title.
constexpr int kMarginLeft = 64;
constexpr int kMarginRight = 16;
constexpr int kMarginTop = 24;  // the legend's row
constexpr int kMarginBottom = 40;

// The step of 1, 2 or 5 times a power of ten that cuts `span` into at most `most` parts.
double NiceStep(double span, int most) {
  // Worked example: span 37 and most 6 give raw 6.17 and decade 1. Steps 1, 2 and 5 are too small,
  // so 10 is returned and 37 is cut into 3.7 parts. The 1e-9 tolerance keeps a raw that already
  // equals 2 or 5 times the decade from jumping to the next step.
  const double raw = span / most;
  const double decade = std::pow(10.0, std::floor(std::log10(raw)));
  for (double step : {1.0, 2.0, 5.0, 10.0}) {
    if (step * decade >= raw * (1 - 1e-9)) return step * decade;
  }
  return 10 * decade;
}

// Uses the largest unit that |hz| reaches, so 2.5e9 gives "2.5 GHz" and 500 gives "500 Hz". The
// tolerance lets a value a rounding error below 1e9 still count as GHz.
QString FrequencyText(double hz) {
  static const std::array<std::pair<double, const char*>, 3> units = {
      {{1e9, " GHz"}, {1e6, " MHz"}, {1e3, " kHz"}}};
  for (const auto& [scale, unit] : units) {
    if (std::fabs(hz) >= scale * (1 - 1e-9)) {
      return Significant(hz / scale) + QString::fromUtf8(unit);
    }
  }
  return Significant(hz) + QStringLiteral(" Hz");
}

// The empty string after the switch only covers values outside the enum.
QString QuantityTitle(SweepQuantity quantity) {
  switch (quantity) {
    case SweepQuantity::Impedance:
      return QStringLiteral("Z0 [Ω]");
    case SweepQuantity::EffectivePermittivity:
      return QStringLiteral("εeff");
    case SweepQuantity::Loss:
      return QStringLiteral("loss [dB/mm]");
  }
  return {};
}

}  // namespace

// Values outside the enum fall back to the impedance curves.
const std::vector<SweepCurve>& SweepSeries::Curves(SweepQuantity quantity) const {
  switch (quantity) {
    case SweepQuantity::Impedance:
      return impedance;
    case SweepQuantity::EffectivePermittivity:
      return permittivity;
    case SweepQuantity::Loss:
      return loss;
  }
  return impedance;
}

// Worked example: 0.012345 at 4 digits has magnitude -2, so it is scaled by 1e5, rounded to
// 0.01235 and printed with 5 decimals. Magnitudes below -4 or from 15 up use Qt's 'g' form, which
// `zeros` never trims. Non-finite values come out as Qt prints them.
QString Significant(double value, int digits, bool zeros) {
  if (!std::isfinite(value)) return QString::number(value);
  if (value == 0) return QStringLiteral("0");
  double magnitude = std::floor(std::log10(std::fabs(value)));
  if (magnitude < -4 || magnitude >= 15) return QString::number(value, 'g', digits);
  const double scale = std::pow(10.0, digits - 1 - magnitude);
  const double rounded = std::round(value * scale) / scale;
  // Rounding may carry into one more digit (99.996 to 100.0).
  magnitude = std::floor(std::log10(std::fabs(rounded)));
  const int decimals = std::max(0, digits - 1 - static_cast<int>(magnitude));
  QString text = QString::number(rounded, 'f', decimals);
  // Trailing zeros are trimmed only after a decimal point, so "100" is not cut down to "1".
  if (!zeros && text.contains(QLatin1Char('.'))) {
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  }
  return text;
}

// Returns nothing for a range that is not increasing or not finite. A log axis needs lo > 0;
// otherwise linear ticks are made even when `log` is set.
std::vector<AxisTick> FrequencyTicks(double lo, double hi, bool log) {
  std::vector<AxisTick> ticks;
  if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi)) return ticks;
  const double slack = (hi - lo) * 1e-9;
  if (log && lo > 0) {
    const int first = static_cast<int>(std::floor(std::log10(lo)));
    const int last = static_cast<int>(std::ceil(std::log10(hi)));
    // Example: 1e8 to 5e9 spans 1.7 decades, so it is fine. It gets 1e8, 2e8, 5e8, 1e9, 2e9 and
    // 5e9; 1e10 is outside the range and left out.
    const bool fine = std::log10(hi / lo) < 2;
    for (int e = first; e <= last; ++e) {
      const double decade = std::pow(10.0, e);
      for (double m : {1.0, 2.0, 5.0}) {
        if (m != 1 && !fine) continue;
        const double f = m * decade;
        if (f >= lo * (1 - 1e-9) && f <= hi * (1 + 1e-9)) ticks.push_back({f, FrequencyText(f)});
      }
    }
    return ticks;
  }
  // Example: 1e9 to 5e9 gives raw 5e8 and step 5e8, so nine ticks run from 1e9 to 5e9. `slack`
  // keeps ends that are multiples of the step within rounding.
  const double step = NiceStep(hi - lo, 8);
  for (double k = std::ceil((lo - slack) / step); k * step <= hi + slack; ++k) {
    const double f = k * step;
    ticks.push_back({f, FrequencyText(f)});
  }
  return ticks;
}

std::vector<AxisTick> ValueTicks(double lo, double hi) {
  std::vector<AxisTick> ticks;
  // A flat range is widened by 1 % each side, or by ±1 at zero, so NiceStep never gets a zero
  // span.
  if (!std::isfinite(lo) || !std::isfinite(hi) || hi < lo) return ticks;
  if (hi == lo) {
    const double pad = lo == 0 ? 1 : std::fabs(lo) * 0.01;
    lo -= pad;
    hi += pad;
  }
  // The axis starts and ends on ticks.
  const double step = NiceStep(hi - lo, 6);
  // Example: 49.2 to 50.8 gives step 0.5 and k from 98 to 102, so the ticks are 49 to 51. The 1e-9
  // nudges stop a bound that already lies on a multiple from adding one more tick.
  const double first = std::floor(lo / step + 1e-9);
  const double last = std::ceil(hi / step - 1e-9);
  for (double k = first; k <= last; ++k) ticks.push_back({k * step, Significant(k * step)});
  return ticks;
}

// Holds one canvas size's data and pixel mapping. When valid is false nothing is drawn.
struct TSweepPlot::Frame {
  QRectF area;
  double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
  bool log = false;
  std::vector<AxisTick> xTicks, yTicks;
  bool valid = false;
  double X(double f) const {
    // Log mode is only set by FrameOf when x0 > 0 and the range is widened to x1 > x0, so the
    // logarithms are defined.
    const double t = log ? std::log10(f / x0) / std::log10(x1 / x0) : (f - x0) / (x1 - x0);
    return area.left() + t * area.width();
  }
  // Pixel y grows downward, so the value y0 sits at the area's bottom.
  double Y(double v) const { return area.bottom() - (v - y0) / (y1 - y0) * area.height(); }
};

class TSweepCanvas : public QWidget {
 public:
  explicit TSweepCanvas(TSweepPlot* plot) : plot_(plot) {
    setMinimumSize(360, 220);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    plot_->Paint(painter, size());
  }

 private:
  TSweepPlot* plot_;
};

TSweepPlot::TSweepPlot(QWidget* parent) : QWidget(parent) {
  Quantity = new QComboBox;
  // Item order must follow SweepQuantity's values, because CurrentQuantity casts the index
  // directly.
  Quantity->addItems(
      {QStringLiteral("Z0 [Ω]"), QStringLiteral("εeff"), QStringLiteral("Loss [dB/mm]")});
  LogFrequency = new QCheckBox(QStringLiteral("&Logarithmic frequency"));
  LogFrequency->setChecked(true);
  canvas_ = new TSweepCanvas(this);
  auto* row = new QHBoxLayout;
  row->addWidget(Quantity);
  row->addWidget(LogFrequency);
  row->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(row);
  layout->addWidget(canvas_, 1);
  // A change only needs a repaint, since FrameOf reads the controls when it paints.
  connect(Quantity, &QComboBox::currentIndexChanged, canvas_, [this] { canvas_->update(); });
  connect(LogFrequency, &QCheckBox::toggled, canvas_, [this] { canvas_->update(); });
}

void TSweepPlot::SetSeries(SweepSeries series) {
  series_ = std::move(series);
  canvas_->update();
}

SweepQuantity TSweepPlot::CurrentQuantity() const {
  // A combo with no selection reports -1, which is read as Impedance.
  return static_cast<SweepQuantity>(std::max(0, Quantity->currentIndex()));
}

void TSweepPlot::SetQuantity(SweepQuantity quantity) {
  Quantity->setCurrentIndex(static_cast<int>(quantity));
}

QColor TSweepPlot::CurveColor(size_t curve) {
  static const std::array<QColor, 4> colors = {QColor(0, 90, 200), QColor(210, 40, 40),
                                               QColor(20, 150, 60), QColor(150, 60, 170)};
  // Colours repeat every four curves. The curves and the legend share the index, so each name
  // matches its line.
  return colors[curve % colors.size()];
}

TSweepPlot::Frame TSweepPlot::FrameOf(QSize size) const {
  Frame frame;
  const auto& f = series_.frequencies;
  const std::vector<SweepCurve>& curves = series_.Curves(CurrentQuantity());
  // No frequencies, or no curves for the chosen quantity, leave the frame invalid.
  if (f.empty() || curves.empty()) return frame;
  frame.x0 = f.front();
  frame.x1 = f.back();
  // A log axis needs positive frequencies and a range to span.
  frame.log = LogFrequency->isChecked() && frame.x0 > 0;
  // One frequency is widened: ×/÷1.5 on a log axis (1e9 becomes 6.67e8 to 1.5e9), else ±10 %, or
  // ±1 Hz at zero.
  if (!(frame.x1 > frame.x0)) {
    const double pad = frame.x0 > 0 ? frame.x0 * 0.1 : 1;
    frame.x0 = frame.log ? frame.x0 / 1.5 : frame.x0 - pad;
    frame.x1 = frame.log ? frame.x1 * 1.5 : frame.x1 + pad;
  }
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (const SweepCurve& c : curves) {
    for (double v : c.values) {
      if (std::isfinite(v)) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    }
  }
  // When every value is non-finite, lo stays +inf and hi -inf, so no frame is made.
  if (!(hi >= lo)) return frame;
  frame.yTicks = ValueTicks(lo, hi);
  if (frame.yTicks.size() < 2) return frame;
  // The value range is stretched to the outer ticks, so the axis begins and ends on a tick.
  frame.y0 = std::min(lo, frame.yTicks.front().value);
  frame.y1 = std::max(hi, frame.yTicks.back().value);
  frame.xTicks = FrequencyTicks(frame.x0, frame.x1, frame.log);
  frame.area = QRectF(kMarginLeft, kMarginTop, size.width() - kMarginLeft - kMarginRight,
                      size.height() - kMarginTop - kMarginBottom);
  // A canvas with 10 px or less of plot area left after the margins shows only the white
  // background.
  frame.valid = frame.area.width() > 10 && frame.area.height() > 10;
  return frame;
}

std::vector<AxisTick> TSweepPlot::XTicks() const {
  // Each accessor rebuilds the frame for the canvas's present size.
  return FrameOf(canvas_->size()).xTicks;
}

std::vector<AxisTick> TSweepPlot::YTicks() const {
  return FrameOf(canvas_->size()).yTicks;
}

QRectF TSweepPlot::PlotArea() const {
  return FrameOf(canvas_->size()).area;
}

std::optional<QPointF> TSweepPlot::PointAt(size_t curve, size_t index) const {
  const Frame frame = FrameOf(canvas_->size());
  const std::vector<SweepCurve>& curves = series_.Curves(CurrentQuantity());
  // Returns nothing when the frame is invalid, an index is past either vector, or the point is not
  // finite.
  if (!frame.valid || curve >= curves.size() || index >= curves[curve].values.size() ||
      index >= series_.frequencies.size() || !std::isfinite(curves[curve].values[index])) {
    return std::nullopt;
  }
  return QPointF(frame.X(series_.frequencies[index]), frame.Y(curves[curve].values[index]));
}

QImage TSweepPlot::Render() const {
  // Drawn off-screen at the canvas's present size.
  QImage image(canvas_->size(), QImage::Format_RGB32);
  QPainter painter(&image);
  Paint(painter, image.size());
  return image;
}

void TSweepPlot::Paint(QPainter& painter, QSize size) const {
  // Filled before the validity check, so an invalid frame still clears to white.
  painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
  const Frame frame = FrameOf(size);
  if (!frame.valid) return;
  const QFontMetrics metrics = painter.fontMetrics();
  const QPen grid(QColor(220, 220, 220), 1);
  const QPen axis(Qt::black, 1);
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (const AxisTick& t : frame.xTicks) {
    const double x = frame.X(t.value);
    painter.setPen(grid);
    painter.drawLine(QPointF(x, frame.area.top()), QPointF(x, frame.area.bottom()));
    painter.setPen(axis);
    painter.drawLine(QPointF(x, frame.area.bottom()), QPointF(x, frame.area.bottom() + 4));
    // Centred under its tick, but never cut off by the canvas's edge.
    const int w = metrics.horizontalAdvance(t.label);
    // Example: a 200 px label under x = 64 would start at -36, so it is clamped to 0. The upper
    // bound keeps the label's right end inside the canvas.
    const double left = std::clamp(x - w / 2.0, 0.0, std::max(0.0, size.width() - w - 1.0));
    painter.drawText(QPointF(left, frame.area.bottom() + 6 + metrics.ascent()), t.label);
  }
  for (const AxisTick& t : frame.yTicks) {
    const double y = frame.Y(t.value);
    painter.setPen(grid);
    painter.drawLine(QPointF(frame.area.left(), y), QPointF(frame.area.right(), y));
    painter.setPen(axis);
    painter.drawLine(QPointF(frame.area.left() - 4, y), QPointF(frame.area.left(), y));
    const int w = metrics.horizontalAdvance(t.label);
    // The label is right-aligned 6 px left of the area and lowered by half its ascent to centre it
    // on the tick.
    painter.drawText(QPointF(frame.area.left() - 6 - w, y + metrics.ascent() / 2.0 - 1), t.label);
  }
  painter.setPen(axis);
  painter.drawRect(frame.area);
  const QString xTitle = QStringLiteral("Frequency");
  painter.drawText(
      QPointF(frame.area.center().x() - metrics.horizontalAdvance(xTitle) / 2.0, size.height() - 4),
      xTitle);
  painter.save();
  // The value title is rotated to read upward, centred at x = 12 and at the area's middle height.
  painter.translate(12, frame.area.center().y());
  painter.rotate(-90);
  const QString yTitle = QuantityTitle(CurrentQuantity());
  painter.drawText(QPointF(-metrics.horizontalAdvance(yTitle) / 2.0, 0), yTitle);
  painter.restore();

  // The curves, clipped to the plot, with a legend of their names in the upper right corner.
  const std::vector<SweepCurve>& curves = series_.Curves(CurrentQuantity());
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.save();
  // The clip is one pixel wider than the area, so 2 px curves along the border are not cut in
  // half.
  painter.setClipRect(frame.area.adjusted(-1, -1, 1, 1));
  for (size_t c = 0; c < curves.size(); ++c) {
    QPainterPath path;
    bool open = false;
    // Only points that have both a value and a frequency are drawn.
    const size_t n = std::min(curves[c].values.size(), series_.frequencies.size());
    for (size_t i = 0; i < n; ++i) {
      const double v = curves[c].values[i];
      // A non-finite value ends the sub-path, so it leaves a gap rather than a line across it.
      if (!std::isfinite(v)) {
        open = false;
        continue;
      }
      const QPointF p(frame.X(series_.frequencies[i]), frame.Y(v));
      if (open) {
        path.lineTo(p);
      } else {
        path.moveTo(p);
        open = true;
      }
    }
    painter.setPen(QPen(CurveColor(c), 2));
    painter.drawPath(path);
    // A single point draws no line: a dot shows it.
    if (n == 1 && std::isfinite(curves[c].values[0])) {
      painter.setBrush(CurveColor(c));
      painter.drawEllipse(QPointF(frame.X(series_.frequencies[0]), frame.Y(curves[c].values[0])), 3,
                          3);
      painter.setBrush(Qt::NoBrush);
    }
  }
  painter.restore();
  // The legend in a row above the plot, from the right, so it never hides a curve.
  painter.setRenderHint(QPainter::Antialiasing, false);
  double legendX = frame.area.right();
  const double legendY = frame.area.top() - 6 - metrics.height();
  // Works right to left from the last curve: each name, then an 18 px swatch left of it, then a 14
  // px gap. Unnamed curves are skipped but keep their colour index.
  for (size_t c = curves.size(); c-- > 0;) {
    if (curves[c].name.isEmpty()) continue;
    const int w = metrics.horizontalAdvance(curves[c].name);
    legendX -= w;
    painter.setPen(axis);
    painter.drawText(QPointF(legendX, legendY + metrics.ascent()), curves[c].name);
    painter.setPen(QPen(CurveColor(c), 2));
    const double mid = legendY + metrics.height() / 2.0;
    painter.drawLine(QPointF(legendX - 22, mid), QPointF(legendX - 4, mid));
    legendX -= 22 + 14;
  }
}

}  // namespace ui
