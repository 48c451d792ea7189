// A line's figures against frequency, drawn with QPainter: Z0, εeff or loss (one chosen at a
// time), one curve per mode or part, on a logarithmic or linear frequency axis with labelled
// ticks. Fed with plain numbers, so any sweep can be shown.
#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;

namespace ui {

struct SweepCurve {
  QString name;                // "Z0", "odd", "conductor", ...
  std::vector<double> values;  // one per frequency of the series
};

enum class SweepQuantity { Impedance = 0, EffectivePermittivity = 1, Loss = 2 };

struct SweepSeries {
  std::vector<double> frequencies;       // Hz, ascending
  std::vector<SweepCurve> impedance;     // Ω
  std::vector<SweepCurve> permittivity;  // εeff
  std::vector<SweepCurve> loss;          // dB/mm
  const std::vector<SweepCurve>& Curves(SweepQuantity quantity) const;
  bool Empty() const { return frequencies.empty(); }
};

struct AxisTick {
  double value = 0;
  QString label;
};

// A number to `digits` significant digits: "50.01", "0.01234"; trailing zeros dropped ("3.2")
// unless `zeros` keeps them ("3.200").
QString Significant(double value, int digits = 4, bool zeros = false);
// Ticks of a frequency axis over lo..hi (Hz): every decade on a log axis (with 2 and 5 times
// each when the range spans less than two decades), 1, 2 or 5 steps on a linear one; labelled
// in Hz, kHz, MHz or GHz.
std::vector<AxisTick> FrequencyTicks(double lo, double hi, bool log);
// Ticks of a value axis: steps of 1, 2 or 5 times a power of ten, from the last one at or below
// lo to the first one at or above hi (at most nine parts); a flat range gets 1 % either side.
std::vector<AxisTick> ValueTicks(double lo, double hi);

class TSweepPlot : public QWidget {
  Q_OBJECT

 public:
  explicit TSweepPlot(QWidget* parent = nullptr);

  QComboBox* Quantity;  // Z0, εeff, loss
  QCheckBox* LogFrequency;

  void SetSeries(SweepSeries series);
  const SweepSeries& Series() const { return series_; }
  SweepQuantity CurrentQuantity() const;
  void SetQuantity(SweepQuantity quantity);

  // The plot as it stands, for tests and pictures: the ticks, where a point of a curve falls
  // on the canvas, and the canvas drawn.
  std::vector<AxisTick> XTicks() const;
  std::vector<AxisTick> YTicks() const;
  std::optional<QPointF> PointAt(size_t curve, size_t index) const;
  QRectF PlotArea() const;
  QImage Render() const;
  QWidget* Canvas() const { return canvas_; }
  static QColor CurveColor(size_t curve);

 private:
  friend class TSweepCanvas;
  struct Frame;
  Frame FrameOf(QSize size) const;
  void Paint(QPainter& painter, QSize size) const;

  SweepSeries series_;
  QWidget* canvas_;
};

}  // namespace ui
