// Tools > Line calculator in the editor, headless: results off the interface thread that follow
// the values and the document, a newer request superseding an older one, the field picture with
// its mesh and its export, the copy, the synthesis, and the ways in from a metal.
#include "ui/tools/line_calculator_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "cli/cli_line.h"
#include "drawing/field_picture.h"
#include "editor_test_support.h"
#include "model/stak_edits.h"
#include "ui/document/preview_form.h"

namespace {

using editor_test::EditorTest;

const QString kBoard = QStringLiteral(STAKWISE_EXAMPLES "/rf_board_4layer.stak");

// Runs the event loop until the condition holds; false after the time is up.
bool WaitFor(const std::function<bool()>& condition, int ms = 60000) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Z0 of a single-trace report.
double Z0Of(const QString& text) {
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(QStringLiteral("Z0 "))) {
      return trimmed.mid(3).trimmed().section(QLatin1Char(' '), 0, 0).toDouble();
    }
  }
  return 0;
}

// Pixels of an image in exactly one colour.
int CountColour(const QImage& image, drawing::Color c) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == qRgb(c.r, c.g, c.b);
  }
  return n;
}

// Strongly red pixels: the trace's potential.
int CountRed(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      n += qRed(p) > 240 && qGreen(p) < 120 && qBlue(p) < 120;
    }
  }
  return n;
}

int CountMatches(const QString& text, const QString& pattern) {
  int n = 0;
  for (auto it = QRegularExpression(pattern).globalMatch(text); it.hasNext(); it.next()) ++n;
  return n;
}

class LineCalculatorWindow : public EditorTest {
 protected:
  ui::TLineCalculatorWindow* Open() {
    Start();
    doc = frame->OpenDocument(kBoard);
    frame->ToolsLineCalculator1Execute(QStringLiteral("L1_TOP"));
    ui::TLineCalculatorWindow* w = frame->LineCalculator;
    EXPECT_TRUE(w && w->isVisible());
    return w;
  }
  // The next result after `shown` results, with nothing left running.
  bool Settled(ui::TLineCalculatorWindow* w, int shown) {
    return WaitFor([&] { return w->Shown() > shown && !w->Busy(); });
  }
  ui::TStakForm* doc = nullptr;
};

TEST_F(LineCalculatorWindow, ResultsFollowTheValuesAndTheDocument) {
  ui::TLineCalculatorWindow* w = Open();
  EXPECT_EQ(w->Metal->currentText(), QStringLiteral("L1_TOP"));
  int shown = w->Shown();
  w->Width->setText(QStringLiteral("323.1"));
  ASSERT_TRUE(Settled(w, shown));
  EXPECT_TRUE(w->ResultText().contains(QStringLiteral("W = 323.1 µm")))
      << w->ResultText().toStdString();
  EXPECT_NEAR(Z0Of(w->ResultText()), 50, 0.5) << w->ResultText().toStdString();
  EXPECT_TRUE(w->ResultText().contains(QStringLiteral("Not modelled")));
  EXPECT_EQ(w->Results->toPlainText(), w->ResultText());
  // The main figures above the report, each to 4 significant digits, Z0 as the report has it.
  const QString summary = w->Summary->text();
  const auto z0 = QRegularExpression(QStringLiteral("^Z0 = ([0-9.]+) Ω")).match(summary);
  ASSERT_TRUE(z0.hasMatch()) << summary.toStdString();
  EXPECT_EQ(z0.captured(1).toDouble(), Z0Of(w->ResultText()));
  for (const QString& figure :
       {QStringLiteral("εeff = "), QStringLiteral("delay = "), QStringLiteral("loss = ")}) {
    EXPECT_TRUE(summary.contains(figure)) << summary.toStdString();
  }
  int numbers = 0;
  for (auto it =
           QRegularExpression(QStringLiteral("(?<![A-Za-z])[0-9][0-9.]*")).globalMatch(summary);
       it.hasNext(); ++numbers) {
    QString digits = it.next().captured(0).remove(QLatin1Char('.'));
    while (digits.startsWith(QLatin1Char('0'))) digits.remove(0, 1);
    EXPECT_EQ(digits.size(), 4) << summary.toStdString();
  }
  EXPECT_EQ(numbers, 4) << summary.toStdString();

  // The picture: the trace's potential in red, equipotential lines, the grounded plane grey.
  const QImage& image = w->FieldImage();
  ASSERT_EQ(image.size(), QSize(480, 320));
  int red = 0, dark = 0, grey = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (qRed(p) == 255 && qGreen(p) < 120) ++red;
      if (qRed(p) == 40) ++dark;
      if (qRed(p) == 110 && qGreen(p) == 110) ++grey;
    }
  }
  EXPECT_GT(red, 100);
  EXPECT_GT(dark, 100);
  EXPECT_GT(grey, 100);

  // A lower permittivity of the prepreg under the trace raises Z0, without touching the window.
  const double before = Z0Of(w->ResultText());
  shown = w->Shown();
  editor_test::ChangeDocument(doc, [](model::Tstak& s) {
    model::TDielectric prepreg = *s.DielectricList[1];
    prepreg.erel = 3;
    return model::ReplaceDielectric(s, 1, prepreg);
  });
  ASSERT_TRUE(Settled(w, shown));
  EXPECT_GT(Z0Of(w->ResultText()), before + 2) << w->ResultText().toStdString();

  QApplication::clipboard()->clear();
  w->CopyResultsExecute();
  EXPECT_EQ(QApplication::clipboard()->text(), w->ResultText());
}

// The window hears each edit and undo from the document as it happens (no timer looks), stops
// listening when closed, and a window that is gone is never called.
TEST_F(LineCalculatorWindow, ListensToEditsAndUndoAndStopsWhenClosed) {
  ui::TLineCalculatorWindow* w = Open();
  ASSERT_TRUE(WaitFor([&] { return !w->Busy(); }));
  EXPECT_TRUE(w->findChildren<QTimer*>().isEmpty());
  const size_t listeners = doc->document.ListenerCount();
  const double before = Z0Of(w->ResultText());
  auto thinnerPrepreg = [](model::Tstak& s) {
    model::TDielectric prepreg = *s.DielectricList[1];
    prepreg.erel = 3;
    return model::ReplaceDielectric(s, 1, prepreg);
  };

  // The request starts within the edit, before any event is processed.
  int started = w->Started();
  int shown = w->Shown();
  editor_test::ChangeDocument(doc, thinnerPrepreg);
  EXPECT_GT(w->Started(), started);
  ASSERT_TRUE(Settled(w, shown));
  const double edited = Z0Of(w->ResultText());
  EXPECT_GT(edited, before + 2) << w->ResultText().toStdString();

  started = w->Started();
  shown = w->Shown();
  doc->Undo1Execute();
  EXPECT_GT(w->Started(), started);
  ASSERT_TRUE(Settled(w, shown));
  EXPECT_DOUBLE_EQ(Z0Of(w->ResultText()), before);

  // Closed, it no longer listens; shown again, it catches up with what changed meanwhile.
  w->close();
  EXPECT_EQ(doc->document.ListenerCount(), listeners - 1);
  started = w->Started();
  editor_test::ChangeDocument(doc, thinnerPrepreg);
  EXPECT_EQ(w->Started(), started);
  shown = w->Shown();
  w->show();
  EXPECT_EQ(doc->document.ListenerCount(), listeners);
  ASSERT_TRUE(Settled(w, shown));
  EXPECT_DOUBLE_EQ(Z0Of(w->ResultText()), edited);

  // A window of its own, deleted while its document lives on: its subscription goes with it.
  auto* other = new ui::TLineCalculatorWindow;
  other->SetDocument(doc);
  other->show();
  EXPECT_EQ(doc->document.ListenerCount(), listeners + 1);
  delete other;
  EXPECT_EQ(doc->document.ListenerCount(), listeners);
  shown = w->Shown();
  doc->Undo1Execute();
  ASSERT_TRUE(Settled(w, shown));
  EXPECT_DOUBLE_EQ(Z0Of(w->ResultText()), before);
}

TEST_F(LineCalculatorWindow, ANewerRequestSupersedesAnOlderOne) {
  ui::TLineCalculatorWindow* w = Open();
  ASSERT_TRUE(WaitFor([&] { return !w->Busy(); }));
  const int started = w->Started();
  const int shown = w->Shown();
  // Three values in a row: the first is running when the others come, the second never runs,
  // and only the last one's result is shown.
  for (const char* width : {"150", "400", "200"}) w->Width->setText(QString::fromLatin1(width));
  EXPECT_EQ(w->Started(), started + 3);
  ASSERT_TRUE(Settled(w, shown));
  EXPECT_EQ(w->Shown(), shown + 1);
  EXPECT_TRUE(w->ResultText().contains(QStringLiteral("W = 200 µm")))
      << w->ResultText().toStdString();

  // A value that is no number shows what is wrong and no older figures.
  w->Width->setText(QStringLiteral("2OO"));
  EXPECT_TRUE(w->ResultText().isEmpty());
  EXPECT_TRUE(w->Results->toPlainText().contains(QStringLiteral("W is not a number")));
  ASSERT_TRUE(WaitFor([&] { return !w->Busy(); }));
  EXPECT_TRUE(w->ResultText().isEmpty());

  // A request the stack-up cannot answer says why.
  w->Width->setText(QStringLiteral("200"));
  w->Below->setCurrentIndex(w->Below->findText(QStringLiteral("0")));
  ASSERT_TRUE(WaitFor([&] { return !w->Busy(); }));
  EXPECT_TRUE(w->Results->toPlainText().contains(QStringLiteral("the trace's own level")))
      << w->Results->toPlainText().toStdString();
}

TEST_F(LineCalculatorWindow, SynthesizeFindsTheWidthOfATarget) {
  ui::TLineCalculatorWindow* w = Open();
  ASSERT_TRUE(WaitFor([&] { return !w->Busy(); }));
  const int shown = w->Shown();
  w->Target->setText(QStringLiteral("50"));
  w->Synthesize->click();
  ASSERT_TRUE(Settled(w, shown));
  EXPECT_NEAR(w->Width->text().toDouble(), 323.1, 3) << w->ResultText().toStdString();
  EXPECT_TRUE(w->ResultText().contains(QStringLiteral("Width for 50 Ω Z0")));
  // Setting the width found starts nothing new.
  EXPECT_FALSE(w->Busy());
}

}  // namespace

namespace {

TEST_F(LineCalculatorWindow, OpensFromAMetalRowOnItsMetal) {
  Start();
  ui::TStakForm* board = frame->OpenDocument(kBoard);
  board->PageControl1->setCurrentWidget(board->MetalsSheet);
  board->MetalGrid->setCurrentCell(2, 0);  // the third metal, L3_PWR
  board->UpdateActions();
  ASSERT_TRUE(board->LineCalculator1->isEnabled());
  board->LineCalculator1->trigger();
  ASSERT_NE(frame->LineCalculator, nullptr);
  EXPECT_EQ(frame->LineCalculator->Document(), board);
  EXPECT_EQ(frame->LineCalculator->Metal->currentText(), QStringLiteral("L3_PWR"));
  ASSERT_TRUE(WaitFor([&] { return !frame->LineCalculator->Busy(); }));
  EXPECT_TRUE(frame->LineCalculator->ResultText().contains(QStringLiteral("L3_PWR on level 2")))
      << frame->LineCalculator->ResultText().toStdString();
}

}  // namespace

namespace {

// The longest run of one colour along a row of the image's lower left quarter.
int LongestRun(const QImage& image, drawing::Color c) {
  int best = 0;
  for (int y = image.height() / 2; y < image.height(); ++y) {
    int run = 0;
    for (int x = 0; x < image.width() / 2; ++x) {
      run = image.pixel(x, y) == qRgb(c.r, c.g, c.b) ? run + 1 : 0;
      best = std::max(best, run);
    }
  }
  return best;
}

TEST_F(LineCalculatorWindow, ExportsTheFieldPictureAsSvgAndPng) {
  ui::TLineCalculatorWindow* w = Open();
  ASSERT_TRUE(WaitFor([&] { return !w->Busy(); }));
  ASSERT_TRUE(w->ExportPicture->isEnabled());
  const drawing::FieldView view = drawing::FieldPictureView(w->FieldGeometry(), 1200, 800);
  const double bar = drawing::ScaleBarLength(1200 / view.scale);
  const QString barText = QString::fromStdString(drawing::ScaleBarText(bar));

  // A name typed without extension with the PNG entry, an SVG name, and a PNG name with the
  // SVG entry: the name's extension decides.
  prompts.files.push_back({files.filePath("field"), 2});
  w->ExportPicture->click();
  prompts.files.push_back({files.filePath("field.svg"), 1});
  w->ExportPictureExecute();
  prompts.files.push_back({files.filePath("named.PNG"), 1});
  w->ExportPictureExecute();
  ASSERT_EQ(prompts.Texts("save").size(), 3u);
  EXPECT_TRUE(prompts.Texts("save")[0].contains(QStringLiteral("rf_board_4layer-L1_TOP")))
      << prompts.Texts("save")[0].toStdString();
  EXPECT_TRUE(prompts.Texts("error").isEmpty());

  // The PNG: wide enough for a report, with the field and a scale bar as long as it says.
  const QImage png(files.filePath("field.png"));
  ASSERT_FALSE(png.isNull());
  EXPECT_EQ(png.size(), QSize(1200, 800));
  EXPECT_GT(CountRed(png), 100 * 6);
  EXPECT_GT(CountColour(png, drawing::kEquipotential), 100 * 2);
  EXPECT_GT(CountColour(png, drawing::kFieldConductor), 100 * 6);
  EXPECT_NEAR(LongestRun(png, drawing::kScaleBar), bar * view.scale, 1);
  EXPECT_GT(bar * view.scale, 1200 / 10.0);
  EXPECT_EQ(QImage(files.filePath("named.PNG")).size(), QSize(1200, 800));
  EXPECT_FALSE(QFile::exists(files.filePath("named.PNG.svg")));

  QFile file(files.filePath("field.svg"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString svg = QString::fromUtf8(file.readAll());
  // The equipotential lines are paths of their own, the potential an embedded picture, the
  // scale bar a black rectangle with its label.
  EXPECT_GE(CountMatches(svg, QStringLiteral("<polyline [^>]*stroke=\"#282828\"")), 9);
  EXPECT_EQ(CountMatches(svg, QStringLiteral("<image [^>]*href=\"data:image/png;base64,")), 1);
  EXPECT_EQ(CountMatches(svg, QStringLiteral("<rect [^>]*fill=\"#000000\"")), 1)
      << barText.toStdString();
  EXPECT_TRUE(svg.contains(QStringLiteral(">") + barText + QStringLiteral("<")))
      << barText.toStdString();
  QSvgRenderer renderer(files.filePath("field.svg"));
  ASSERT_TRUE(renderer.isValid());
  EXPECT_EQ(renderer.defaultSize(), QSize(1200, 800));
  // Drawn by a viewer, the embedded colours show (the trace's surroundings are red) and so
  // does the bar.
  QImage drawn(1200, 800, QImage::Format_RGB32);
  drawn.fill(Qt::white);
  QPainter painter(&drawn);
  renderer.render(&painter);
  painter.end();
  EXPECT_GT(CountRed(drawn), 6000);
  EXPECT_NEAR(LongestRun(drawn, drawing::kScaleBar), bar * view.scale, 2);

  // A file that cannot be written: the error names it, and no file or part of one is left.
  const QString missing = files.filePath("no such folder/field.png");
  prompts.files.push_back({missing, 2});
  w->ExportPictureExecute();
  ASSERT_EQ(prompts.Texts("error").size(), 1u);
  EXPECT_TRUE(prompts.Texts("error")[0].contains(QStringLiteral("field.png")))
      << prompts.Texts("error")[0].toStdString();
  EXPECT_FALSE(QFile::exists(missing));

  // No result, nothing to export.
  w->Width->setText(QStringLiteral("-5"));
  ASSERT_TRUE(WaitFor([&] { return !w->Busy(); }));
  EXPECT_FALSE(w->ExportPicture->isEnabled());
  EXPECT_TRUE(w->FieldImage().isNull());
}

TEST_F(LineCalculatorWindow, ShowMeshDrawsTheSolversGridWithoutSolvingAgain) {
  ui::TLineCalculatorWindow* w = Open();
  ASSERT_TRUE(WaitFor([&] { return !w->Busy(); }));
  auto meshLines = [&] {
    int n = 0;
    for (const auto& p : w->FieldScene().primitives) {
      const auto* line = std::get_if<drawing::SceneLine>(&p);
      n += line && line->color == drawing::kMeshLine;
    }
    return n;
  };
  EXPECT_EQ(meshLines(), 0);
  EXPECT_EQ(CountColour(w->FieldImage(), drawing::kMeshLine), 0);
  const QImage plain = w->FieldImage();
  const int started = w->Started();

  w->ShowMesh->setChecked(true);
  EXPECT_EQ(w->Started(), started);
  EXPECT_GT(meshLines(), 40);
  EXPECT_GT(CountColour(w->FieldImage(), drawing::kMeshLine), 2000);
  // The mesh lies over the same picture: the equipotential lines stay.
  EXPECT_GT(CountColour(w->FieldImage(), drawing::kEquipotential), 100);
  EXPECT_NE(w->FieldImage(), plain);

  // It stays on for the next result, and goes with the box.
  const int shown = w->Shown();
  w->Width->setText(QStringLiteral("200"));
  ASSERT_TRUE(Settled(w, shown));
  EXPECT_GT(meshLines(), 40);
  w->ShowMesh->setChecked(false);
  EXPECT_EQ(meshLines(), 0);
  EXPECT_EQ(CountColour(w->FieldImage(), drawing::kMeshLine), 0);
}

// The sweep plot stays hidden until the window is given figures against frequency.
TEST_F(LineCalculatorWindow, ShowsTheSweepPlotOnlyWithASweep) {
  ui::TLineCalculatorWindow* w = Open();
  ASSERT_TRUE(WaitFor([&] { return !w->Busy(); }));
  EXPECT_FALSE(w->Sweep->isVisible());
  ui::SweepSeries sweep;
  sweep.frequencies = {1e9, 2e9, 5e9};
  sweep.impedance = {{QStringLiteral("Z0"), {50.2, 50.1, 50.0}}};
  w->ShowSweep(sweep);
  EXPECT_TRUE(w->Sweep->isVisible());
  EXPECT_EQ(w->Sweep->Series().frequencies, sweep.frequencies);
  w->ShowSweep({});
  EXPECT_FALSE(w->Sweep->isVisible());
}

TEST_F(LineCalculatorWindow, TheCrossSectionsMenuOnAMetalOpensItOnThatMetal) {
  Start();
  ui::TStakForm* board = frame->OpenDocument(kBoard);
  ui::TPreviewForm* preview = board->PreviewForm;
  preview->SetSurfaceHeight(700);
  auto centreOf = [&](const drawing::StakObject& entry) {
    for (const auto& item : preview->scene().aDrawingList) {
      if (item.theObject == entry) {
        return QPoint((item.xmin + item.xmax) / 2, (item.ymin + item.ymax) / 2);
      }
    }
    ADD_FAILURE() << "not drawn";
    return QPoint();
  };
  auto rightClick = [&](const QPoint& at) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, preview->Drawing->mapToGlobal(at));
    QApplication::sendEvent(preview->Drawing, &event);
  };
  ASSERT_NE(preview->LineCalculator1, nullptr);
  ASSERT_TRUE(preview->PopupMenu1->actions().contains(preview->LineCalculator1));

  // Over a dielectric the entry is not offered. The entry under the pointer is selected, in
  // the drawing and in its table, as a click selects it.
  rightClick(centreOf(board->Stak().GetDielectric(1)));
  EXPECT_TRUE(preview->PopupMenu1->isVisible());
  EXPECT_FALSE(preview->LineCalculator1->isVisible());
  EXPECT_EQ(preview->selectedObject, drawing::StakObject(board->Stak().GetDielectric(1)));
  EXPECT_EQ(board->PageControl1->currentWidget(), board->DielectricsSheet);
  EXPECT_EQ(board->CurrentDielectric(), board->Stak().GetDielectric(1));
  preview->PopupMenu1->hide();

  // Another document in front: the menu of this one's cross-section still means this one.
  ui::TStakForm* chip =
      frame->OpenDocument(QStringLiteral(STAKWISE_EXAMPLES "/ic_backend_6metal.stak"));
  ASSERT_EQ(frame->GetActiveDocument(), chip);
  const model::TMetal* power = board->Stak().GetMetal(2);
  ASSERT_EQ(power->LayerName, "L3_PWR");
  rightClick(centreOf(power));
  EXPECT_EQ(preview->selectedObject, drawing::StakObject(power));
  EXPECT_EQ(board->PageControl1->currentWidget(), board->MetalsSheet);
  EXPECT_EQ(board->CurrentMetal(), power);
  EXPECT_TRUE(preview->LineCalculator1->isVisible());
  EXPECT_EQ(preview->LineCalculator1->text(), QStringLiteral("Line calculator..."));
  preview->LineCalculator1->trigger();
  preview->PopupMenu1->hide();
  ASSERT_NE(frame->LineCalculator, nullptr);
  EXPECT_TRUE(frame->LineCalculator->isVisible());
  EXPECT_EQ(frame->LineCalculator->Document(), board);
  EXPECT_EQ(frame->LineCalculator->Metal->currentText(), QStringLiteral("L3_PWR"));
  ASSERT_TRUE(WaitFor([&] { return !frame->LineCalculator->Busy(); }));
  EXPECT_TRUE(frame->LineCalculator->ResultText().contains(QStringLiteral("L3_PWR on level 2")))
      << frame->LineCalculator->ResultText().toStdString();
}

}  // namespace

namespace {

// The window's settings for one case, and the command line's options for the same request.
struct Settings {
  const char* name;
  int kind = 0;
  QString width, spacing, frequency, etchFactor, roughness;
  bool groiss = false;
  bool asSheet = false;
  QString metal2, width2, offset2;
  std::optional<double> target;
  cli::LineOptions options;
};

void Apply(ui::TLineCalculatorWindow* w, const Settings& s) {
  w->Kind->setCurrentIndex(s.kind);
  w->Spacing->setText(s.spacing);
  w->Frequency->setText(s.frequency);
  w->EtchFactor->setText(s.etchFactor);
  w->Roughness->setText(s.roughness);
  w->RoughnessModel->setCurrentIndex(s.groiss ? 1 : 0);
  w->AsSheet->setChecked(s.asSheet);
  if (!s.metal2.isEmpty()) w->Metal2->setCurrentIndex(w->Metal2->findText(s.metal2));
  w->Width2->setText(s.width2);
  w->Offset2->setText(s.offset2);
  w->Width->setText(s.width);
}

// The command line's report of the options on the example board.
std::string CliReport(const cli::LineOptions& options) {
  const model::Tstak stak = [] {
    model::Tstak s;
    std::ifstream in(kBoard.toStdString(), std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      s.ParseStakString(line);
    }
    s.SetDependencies();
    return s;
  }();
  std::ostringstream out;
  try {
    cli::RunLine(stak, options, out);
  } catch (const std::exception& e) {
    return std::string("error: ") + e.what();
  }
  return out.str();
}

cli::LineOptions Options(std::optional<double> width, const std::string& frequencies = {}) {
  cli::LineOptions o;
  o.metal = "L1_TOP";
  o.width = width;
  o.frequencies = frequencies;
  return o;
}

// Every setting of the window gives the report the command line gives for the same request on
// the same file, figure for figure: a trace at a frequency, a pair, both synthesized (the width
// found the same), the metals as sheets, an etched and rough trace, a broadside pair, a sweep.
TEST_F(LineCalculatorWindow, GivesTheCommandLinesReportForTheSameRequest) {
  std::vector<Settings> cases;
  {
    Settings s;
    s.name = "trace at 1 GHz";
    s.width = "200";
    s.frequency = "1";
    s.options = Options(200, "1e9");
    cases.push_back(s);
  }
  {
    Settings s;
    s.name = "pair";
    s.kind = 1;
    s.width = "150";
    s.spacing = "200";
    s.options = Options(150);
    s.options.spacing = 200;
    cases.push_back(s);
  }
  {
    Settings s;
    s.name = "synthesis of a trace";
    s.width = "120";  // not where the search starts
    s.frequency = "1";
    s.target = 50;
    s.options = Options(std::nullopt, "1e9");
    s.options.target = 50;
    cases.push_back(s);
  }
  {
    Settings s;
    s.name = "synthesis of a pair";
    s.kind = 1;
    s.width = "300";
    s.spacing = "200";
    s.target = 100;
    s.options = Options(std::nullopt);
    s.options.spacing = 200;
    s.options.target = 100;
    cases.push_back(s);
  }
  {
    Settings s;
    s.name = "as sheets";
    s.width = "200";
    s.asSheet = true;
    s.options = Options(200);
    s.options.asSheet = true;
    cases.push_back(s);
  }
  {
    Settings s;
    s.name = "etched and rough, Groiss";
    s.width = "200";
    s.frequency = "5";
    s.etchFactor = "2";
    s.roughness = "1.5";
    s.groiss = true;
    s.options = Options(200, "5e9");
    s.options.etchFactor = 2;
    s.options.roughness = 1.5;
    s.options.roughnessModel = "groiss";
    cases.push_back(s);
  }
  {
    Settings s;
    s.name = "broadside";
    s.kind = 4;
    s.width = "200";
    s.metal2 = "L3_PWR";
    s.offset2 = "50";
    s.options = Options(200);
    s.options.metal = "L2_GND";
    s.options.metal2 = "L3_PWR";
    s.options.offset2 = 50;
    cases.push_back(s);
  }
  {
    Settings s;
    s.name = "sweep";
    s.width = "200";
    s.frequency = "0.5:20:7";
    s.options = Options(200, "5e8:2e10:7");
    cases.push_back(s);
  }
  ui::TLineCalculatorWindow* w = Open();
  ASSERT_TRUE(WaitFor([&] { return !w->Busy(); }));
  for (const Settings& s : cases) {
    SCOPED_TRACE(s.name);
    w->SelectMetal(QString::fromStdString(s.options.metal));
    Apply(w, s);
    ASSERT_TRUE(WaitFor([&] { return !w->Busy(); }));
    if (s.target) {
      const int shown = w->Shown();
      w->Target->setText(QString::number(*s.target));
      w->Synthesize->click();
      ASSERT_TRUE(Settled(w, shown));
    }
    const std::string cli = CliReport(s.options);
    ASSERT_FALSE(w->ResultText().isEmpty()) << w->Results->toPlainText().toStdString();
    EXPECT_EQ(w->ResultText().toStdString(), cli);
  }
}

// The width a synthesis puts in the field is the command line's, whatever width stood there.
TEST_F(LineCalculatorWindow, SynthesisFindsTheCommandLinesWidthExactly) {
  ui::TLineCalculatorWindow* w = Open();
  ASSERT_TRUE(WaitFor([&] { return !w->Busy(); }));
  w->Width->setText(QStringLiteral("500"));
  ASSERT_TRUE(WaitFor([&] { return !w->Busy(); }));
  const int shown = w->Shown();
  w->Target->setText(QStringLiteral("50"));
  w->Synthesize->click();
  ASSERT_TRUE(Settled(w, shown));
  cli::LineOptions o = Options(std::nullopt, "1e9");
  o.target = 50;
  o.format = "json";
  const std::string json = CliReport(o);
  const auto width = QRegularExpression(QStringLiteral("\"width_um\": ([^,]+),"))
                         .match(QString::fromStdString(json));
  ASSERT_TRUE(width.hasMatch()) << json;
  EXPECT_EQ(w->Width->text(), QString::number(width.captured(1).toDouble(), 'g', 6)) << json;
}

// A sweep feeds the plot with the core's figures per frequency (as the command line's CSV has
// them); a single frequency, or none, hides it.
TEST_F(LineCalculatorWindow, ASweepFeedsThePlot) {
  ui::TLineCalculatorWindow* w = Open();
  ASSERT_TRUE(WaitFor([&] { return !w->Busy(); }));
  w->Width->setText(QStringLiteral("200"));
  int shown = w->Shown();
  w->Frequency->setText(QStringLiteral("1:10:4"));
  ASSERT_TRUE(Settled(w, shown));
  ASSERT_TRUE(w->Sweep->isVisible());
  const ui::SweepSeries& series = w->Sweep->Series();
  EXPECT_EQ(series.frequencies, (std::vector<double>{1e9, 4e9, 7e9, 1e10}));
  cli::LineOptions o = Options(200, "1e9:1e10:4");
  o.format = "csv";
  std::istringstream csv(CliReport(o));
  std::string line;
  std::getline(csv, line);
  const QStringList head = QString::fromStdString(line).split(QLatin1Char(','));
  const int z0 = head.indexOf(QStringLiteral("z0_re_ohm"));
  const int eeff = head.indexOf(QStringLiteral("eeff"));
  const int total = head.indexOf(QStringLiteral("loss_total_db_per_mm"));
  ASSERT_GE(std::min({z0, eeff, total}), 0) << line;
  ASSERT_EQ(series.impedance.size(), 1u);
  ASSERT_FALSE(series.loss.empty());
  for (size_t i = 0; i < series.frequencies.size(); ++i) {
    ASSERT_TRUE(std::getline(csv, line));
    const QStringList cells = QString::fromStdString(line).split(QLatin1Char(','));
    // The CSV holds 15 significant digits.
    const struct {
      const std::vector<ui::SweepCurve>& curves;
      int column;
    } figures[] = {{series.impedance, z0}, {series.permittivity, eeff}, {series.loss, total}};
    for (const auto& f : figures) {
      const double expected = cells[f.column].toDouble();
      EXPECT_NEAR(f.curves[0].values.at(i), expected, 1e-13 * std::fabs(expected)) << line;
    }
  }
  // Losses grow with frequency.
  EXPECT_GT(series.loss[0].values.back(), series.loss[0].values.front());

  // A pair: a curve per mode.
  shown = w->Shown();
  w->Kind->setCurrentIndex(1);
  ASSERT_TRUE(Settled(w, shown));
  ASSERT_TRUE(w->Sweep->isVisible());
  ASSERT_EQ(w->Sweep->Series().impedance.size(), 2u);
  EXPECT_EQ(w->Sweep->Series().impedance[1].name, QStringLiteral("odd"));

  for (const char* single : {"1", ""}) {
    shown = w->Shown();
    w->Frequency->setText(QString::fromLatin1(single));
    ASSERT_TRUE(Settled(w, shown));
    EXPECT_FALSE(w->Sweep->isVisible()) << single;
    EXPECT_TRUE(w->Sweep->Series().Empty()) << single;
  }
}

// A newer request stops the running one: a synthesis superseded by a width ends through the
// cancel flag, is never shown, and the width's result is.
TEST_F(LineCalculatorWindow, ANewerRequestCancelsTheRunningOne) {
  ui::TLineCalculatorWindow* w = Open();
  ASSERT_TRUE(WaitFor([&] { return !w->Busy(); }));
  const int started = w->Started();
  const int shown = w->Shown();
  const int cancelled = w->Cancelled();
  w->Target->setText(QStringLiteral("30"));
  w->Synthesize->click();
  w->Width->setText(QStringLiteral("250"));
  EXPECT_EQ(w->Started(), started + 2);
  ASSERT_TRUE(Settled(w, shown));
  EXPECT_EQ(w->Cancelled(), cancelled + 1);
  EXPECT_EQ(w->Shown(), shown + 1);
  EXPECT_TRUE(w->ResultText().contains(QStringLiteral("W = 250 µm")))
      << w->ResultText().toStdString();
  EXPECT_FALSE(w->ResultText().contains(QStringLiteral("Width for")));
  EXPECT_EQ(w->Width->text(), QStringLiteral("250"));
  EXPECT_TRUE(w->Status->text().isEmpty()) << w->Status->text().toStdString();
}

// The result's warnings: in the report, and the first in the status line in the warning colour;
// gone with the cause.
TEST_F(LineCalculatorWindow, ShowsTheResultsWarnings) {
  ui::TLineCalculatorWindow* w = Open();
  ASSERT_TRUE(WaitFor([&] { return !w->Busy(); }));
  const QColor plain = w->Status->palette().color(QPalette::WindowText);
  ASSERT_NE(plain, ui::LineWarningColor());
  int shown = w->Shown();
  // Doped silicon under the trace: the quasi-TEM picture fails at 1 GHz.
  editor_test::ChangeDocument(doc, [](model::Tstak& s) {
    model::TDielectric prepreg = *s.DielectricList[1];
    prepreg.sigma = 10;
    return model::ReplaceDielectric(s, 1, prepreg);
  });
  ASSERT_TRUE(Settled(w, shown));
  ASSERT_TRUE(w->ResultText().contains(QStringLiteral("Warning: ")))
      << w->ResultText().toStdString();
  const QString first =
      w->ResultText().section(QStringLiteral("Warning: "), 1).section(QLatin1Char('\n'), 0, 0);
  EXPECT_EQ(w->Status->text(), QStringLiteral("Warning: ") + first);
  EXPECT_EQ(w->Status->palette().color(QPalette::WindowText), ui::LineWarningColor());

  shown = w->Shown();
  doc->Undo1Execute();
  ASSERT_TRUE(Settled(w, shown));
  EXPECT_FALSE(w->ResultText().contains(QStringLiteral("Warning: ")));
  EXPECT_TRUE(w->Status->text().isEmpty());
  EXPECT_EQ(w->Status->palette().color(QPalette::WindowText), plain);
}

// What the window cannot read says which field and what it wants; what the core refuses is
// shown in its own words, as the command line shows it.
TEST_F(LineCalculatorWindow, SaysWhatIsWrongWithTheNewFields) {
  ui::TLineCalculatorWindow* w = Open();
  ASSERT_TRUE(WaitFor([&] { return !w->Busy(); }));
  w->Width->setText(QStringLiteral("200"));
  ASSERT_TRUE(WaitFor([&] { return !w->Busy(); }));
  const struct {
    QLineEdit* edit;
    const char* text;
    const char* says;
  } cases[] = {
      {w->Frequency, "1:2", "A frequency sweep is START:STOP:N in GHz, not \"1:2\""},
      {w->Frequency, "1:x:3", "not \"1:x:3\""},
      {w->Frequency, "2:1:5", "runs from a START above 0 GHz up to a STOP not below it"},
      {w->Frequency, "1:2:2.5", "N is a whole number from 1 to 10000"},
      {w->Frequency, "-1", "0 GHz or above"},
      {w->EtchFactor, "steep", "The etch factor is not a number: \"steep\""},
      {w->Roughness, "1 um", "The roughness is not a number: \"1 um\""},
  };
  for (const auto& c : cases) {
    c.edit->setText(QString::fromUtf8(c.text));
    EXPECT_TRUE(w->Status->text().contains(QString::fromUtf8(c.says)))
        << c.text << ": " << w->Status->text().toStdString();
    EXPECT_TRUE(w->ResultText().isEmpty()) << c.text;
    EXPECT_FALSE(w->Busy()) << c.text;
    c.edit->setText(c.edit == w->Frequency ? QStringLiteral("1") : QString());
    ASSERT_TRUE(WaitFor([&] { return !w->Busy(); }));
    EXPECT_FALSE(w->ResultText().isEmpty()) << c.text;
  }

  // The core's own message: an etch factor that leaves no top face.
  const int shown = w->Shown();
  w->EtchFactor->setText(QStringLiteral("0.1"));
  ASSERT_TRUE(Settled(w, shown));
  cli::LineOptions o = Options(200, "1e9");
  o.etchFactor = 0.1;
  const std::string cli = CliReport(o);
  ASSERT_EQ(cli.rfind("error: ", 0), 0u) << cli;
  EXPECT_EQ(w->Status->text().toStdString(), cli.substr(7));
  EXPECT_EQ(w->Results->toPlainText().toStdString(), "Cannot solve: " + cli.substr(7));
}

}  // namespace
