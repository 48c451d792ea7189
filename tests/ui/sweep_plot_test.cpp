// The sweep plot: numbers to 4 significant digits, the ticks of its axes, and the curves drawn
// where their points are.
#include "ui/tools/sweep_plot.h"

#include <QCheckBox>
#include <QComboBox>
#include <cmath>

#include "dialog_test_support.h"

namespace {

QStringList Labels(const std::vector<ui::AxisTick>& ticks) {
  QStringList labels;
  for (const ui::AxisTick& t : ticks) labels << t.label;
  return labels;
}

TEST(SweepPlotNumbers, HaveFourSignificantDigits) {
  const struct {
    double value;
    bool zeros;
    const char* text;
  } cases[] = {
      {50.0123, false, "50.01"},    {3.2, false, "3.2"},     {3.2, true, "3.200"},
      {0.0123456, true, "0.01235"}, {99.996, true, "100.0"}, {12345, false, "12350"},
      {-2.5e-6, false, "-2.5e-06"}, {0, true, "0"},          {1e9, false, "1000000000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ui::Significant(c.value, 4, c.zeros), QString::fromUtf8(c.text)) << c.value;
  }
}

TEST(SweepPlotTicks, FrequencyAxisByDecadesOrSteps) {
  const struct {
    double lo, hi;
    bool log;
    QStringList labels;
  } cases[] = {
      {1e6, 40e9, true, {"1 MHz", "10 MHz", "100 MHz", "1 GHz", "10 GHz"}},
      {1e9, 10e9, true, {"1 GHz", "2 GHz", "5 GHz", "10 GHz"}},
      {0,
       40e9,
       false,
       {"0 Hz", "5 GHz", "10 GHz", "15 GHz", "20 GHz", "25 GHz", "30 GHz", "35 GHz", "40 GHz"}},
      {1e6, 2e9, false, {"500 MHz", "1 GHz", "1.5 GHz", "2 GHz"}},
      {100, 1e5, true, {"100 Hz", "1 kHz", "10 kHz", "100 kHz"}},
      {0, 1e9, true, {"0 Hz", "200 MHz", "400 MHz", "600 MHz", "800 MHz", "1 GHz"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Labels(ui::FrequencyTicks(c.lo, c.hi, c.log)), c.labels) << c.lo << " " << c.hi;
  }
}

TEST(SweepPlotTicks, ValueAxisStartsAndEndsOnRoundSteps) {
  const struct {
    double lo, hi;
    QStringList labels;
  } cases[] = {
      {49.2, 50.8, {"49", "49.5", "50", "50.5", "51"}},
      {3.01, 3.02, {"3.01", "3.012", "3.014", "3.016", "3.018", "3.02"}},
      {0, 0.0371, {"0", "0.01", "0.02", "0.03", "0.04"}},
      {50, 50, {"49.4", "49.6", "49.8", "50", "50.2", "50.4", "50.6"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Labels(ui::ValueTicks(c.lo, c.hi)), c.labels) << c.lo << " " << c.hi;
  }
}

class SweepPlot : public dialog_test::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    plot.resize(640, 400);
    plot.show();
    ui::SweepSeries s;
    for (int i = 0; i <= 40; ++i) s.frequencies.push_back(1e6 * std::pow(10.0, i * 0.1));
    ui::SweepCurve z{QStringLiteral("Z0"), {}}, eeff{QStringLiteral("εeff"), {}};
    ui::SweepCurve conductor{QStringLiteral("conductor"), {}}, total{QStringLiteral("total"), {}};
    for (double f : s.frequencies) {
      z.values.push_back(50 + 2 / std::sqrt(f / 1e6));
      eeff.values.push_back(3.2 - 0.01 * std::log10(f / 1e6));
      conductor.values.push_back(1e-3 * std::sqrt(f / 1e9));
      total.values.push_back(1e-3 * std::sqrt(f / 1e9) + 1e-3);
    }
    s.impedance = {z};
    s.permittivity = {eeff};
    s.loss = {conductor, total};
    plot.SetSeries(s);
  }
  // Pixels of a colour in the 5 by 5 square around a point.
  static int Near(const QImage& image, QPointF at, QColor color) {
    int n = 0;
    for (int dy = -2; dy <= 2; ++dy) {
      for (int dx = -2; dx <= 2; ++dx) {
        const QPoint p(static_cast<int>(std::lround(at.x())) + dx,
                       static_cast<int>(std::lround(at.y())) + dy);
        if (!image.rect().contains(p)) continue;
        const QColor c = image.pixelColor(p);
        n += std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) +
                 std::abs(c.blue() - color.blue()) <
             60;
      }
    }
    return n;
  }
  ui::TSweepPlot plot;
};

// Every point of every curve is drawn in its curve's colour where PointAt puts it, inside the
// plot, and the ticks are those of the range; another quantity or a linear axis moves them.
TEST_F(SweepPlot, DrawsEachCurveThroughItsPoints) {
  for (ui::SweepQuantity q : {ui::SweepQuantity::Impedance, ui::SweepQuantity::Loss}) {
    plot.SetQuantity(q);
    const QImage image = plot.Render();
    const QRectF area = plot.PlotArea();
    const auto& curves = plot.Series().Curves(q);
    for (size_t c = 0; c < curves.size(); ++c) {
      for (size_t i = 0; i < curves[c].values.size(); i += 4) {
        const auto at = plot.PointAt(c, i);
        ASSERT_TRUE(at.has_value());
        EXPECT_TRUE(area.adjusted(-1, -1, 1, 1).contains(*at)) << c << " " << i;
        EXPECT_GT(Near(image, *at, ui::TSweepPlot::CurveColor(c)), 2) << c << " " << i;
      }
    }
    EXPECT_EQ(Labels(plot.XTicks()),
              QStringList({"1 MHz", "10 MHz", "100 MHz", "1 GHz", "10 GHz"}));
  }
  // Z0 falls from 52 to 50.02 Ω: round ticks from 50 to 52.
  plot.SetQuantity(ui::SweepQuantity::Impedance);
  EXPECT_EQ(Labels(plot.YTicks()).front(), QStringLiteral("50"));
  EXPECT_EQ(Labels(plot.YTicks()).back(), QStringLiteral("52"));
  // The first point lies on the left edge, the last on the right; the highest at the top.
  EXPECT_NEAR(plot.PointAt(0, 0)->x(), plot.PlotArea().left(), 0.5);
  EXPECT_NEAR(plot.PointAt(0, 40)->x(), plot.PlotArea().right(), 0.5);
  EXPECT_NEAR(plot.PointAt(0, 0)->y(), plot.PlotArea().top(), 0.5);
  // Half way along a log axis is 10^7.5 Hz; on a linear one it is near the left end.
  EXPECT_NEAR(plot.PointAt(0, 20)->x(), plot.PlotArea().center().x(), 0.5);
  plot.LogFrequency->setChecked(false);
  EXPECT_LT(plot.PointAt(0, 20)->x(), plot.PlotArea().left() + 0.02 * plot.PlotArea().width());
  EXPECT_EQ(Labels(plot.XTicks()).back(), QStringLiteral("10 GHz"));
  const QImage linear = plot.Render();
  EXPECT_GT(Near(linear, *plot.PointAt(0, 40), ui::TSweepPlot::CurveColor(0)), 2);

  // Without a series the plot is blank.
  plot.SetSeries({});
  EXPECT_FALSE(plot.PointAt(0, 0).has_value());
  EXPECT_TRUE(plot.XTicks().empty());
  const QImage blank = plot.Render();
  EXPECT_EQ(blank.pixelColor(blank.width() / 2, blank.height() / 2), QColor(Qt::white));
}

}  // namespace
