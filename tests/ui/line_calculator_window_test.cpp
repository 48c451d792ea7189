// Tools > Line calculator in the editor, headless: results off the interface thread that follow
// the values and the document, a newer request superseding an older one, the field picture, the
// copy, the synthesis.
#include "ui/line_calculator_window.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <functional>

#include "editor_test_support.h"
#include "model/stak_edits.h"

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
  w->Width->setText(QStringLiteral("356.6"));
  ASSERT_TRUE(Settled(w, shown));
  EXPECT_TRUE(w->ResultText().contains(QStringLiteral("W = 356.6 µm")))
      << w->ResultText().toStdString();
  EXPECT_NEAR(Z0Of(w->ResultText()), 50, 0.5) << w->ResultText().toStdString();
  EXPECT_TRUE(w->ResultText().contains(QStringLiteral("Not modelled")));
  EXPECT_EQ(w->Results->toPlainText(), w->ResultText());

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
  EXPECT_NEAR(w->Width->text().toDouble(), 356.6, 3) << w->ResultText().toStdString();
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
