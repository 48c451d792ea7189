// Tools > Line calculator: a trace's impedance on the active document's stack-up, computed off
// the interface thread and redone whenever a value or the document changes, with a picture of
// the field around the trace.
#pragma once

#include <QColor>
#include <QDialog>
#include <QFutureWatcher>
#include <QImage>
#include <QPointer>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "drawing/scene.h"
#include "lines/line_calculator.h"
#include "model/listener_list.h"
#include "model/stak_snapshot.h"
#include "ui/tools/sweep_plot.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace ui {

class TStakForm;

class TLineCalculatorWindow : public QDialog {
  Q_OBJECT

 public:
  explicit TLineCalculatorWindow(QWidget* parent = nullptr);
  ~TLineCalculatorWindow() override;

  // The document whose stack-up is solved; the window listens to its edits while it is shown.
  void SetDocument(TStakForm* doc);
  TStakForm* Document() const { return doc_; }
  // Chooses the trace's metal by its layer name (as the metal list shows it).
  void SelectMetal(const QString& name);

  QComboBox* Metal;
  QComboBox* Kind;  // single, coupled pair, coplanar, coplanar over a plane, broadside pair
  QLineEdit* Width;
  QLineEdit* Spacing;
  QLineEdit* Gap;
  QComboBox* Above;  // "default", "none", then every level
  QComboBox* Below;
  // A broadside pair's second trace: its metal, width (empty: W) and centre offset.
  QComboBox* Metal2;
  QLineEdit* Width2;
  QLineEdit* Offset2;
  QCheckBox* AsSheet;         // every metal as a zero-thickness sheet
  QLineEdit* EtchFactor;      // empty: a rectangle
  QLineEdit* Roughness;       // µm RMS of every face; empty: each metal's own
  QComboBox* RoughnessModel;  // Hammerstad–Jensen, Groiss
  QLineEdit* Frequency;       // GHz, or a sweep START:STOP:N in GHz; empty: no losses
  QLineEdit* Target;          // Ω
  QPushButton* Synthesize;
  QPushButton* CopyResults;
  QCheckBox* ShowMesh;  // the solver's grid over the field picture
  QPushButton* ExportPicture;
  QLabel* Summary;  // the main figures, to 4 significant digits
  QPlainTextEdit* Results;
  QLabel* Picture;
  TSweepPlot* Sweep;  // hidden until there is a sweep
  QLabel* Status;

  // The last result shown and its field picture; empty before the first one and after a
  // request that could not be solved.
  const QString& ResultText() const { return resultText_; }
  const drawing::Scene& FieldScene() const { return scene_; }
  const lines::LineGeometry& FieldGeometry() const { return geometry_; }
  const QImage& FieldImage() const { return image_; }
  // Requests started and results shown, for tests: a newer request supersedes an older one,
  // whose result is never shown.
  int Started() const { return started_; }
  int Shown() const { return shown_; }
  // Runs stopped because a newer request came.
  int Cancelled() const { return cancelled_; }
  bool Busy() const { return running_ || pending_.has_value(); }

  // Shows figures against frequency under the picture; an empty series hides the plot.
  void ShowSweep(SweepSeries series);

  // Starts a calculation of the values as they stand (done by every change).
  void Recalculate();
  // Starts the width synthesis for the target.
  void SynthesizeWidth();
  // The results as text to the clipboard.
  void CopyResultsExecute();
  // Saves the field picture, 1200 by 800 pixels with its scale bar, as an SVG or PNG file by
  // the name's extension.
  void ExportPictureExecute();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  struct Job {
    quint64 id = 0;
    model::StakSnapshot stack;
    lines::LineRequest request;
    std::optional<double> target;
    // Set when a newer request supersedes this one: the solve stops at its next step.
    std::shared_ptr<std::atomic<bool>> cancel;
  };
  struct Outcome {
    quint64 id = 0;
    QString text;
    QString summary;
    QString error;
    lines::LineGeometry geometry;
    lines::FieldSolution field;  // on the finest mesh of the figures
    double width = 0;            // the width found by a synthesis
    QString warning;             // the first of the result's warnings
    SweepSeries sweep;           // figures against frequency, empty without a sweep
    bool cancelled = false;
  };
  static Outcome Run(const Job& job);

  void FillChoices();
  void UpdateKind();
  void Submit(std::optional<double> target);
  void Start(Job job);
  void Finished();
  // The status line's text, in the warning colour when `warning`.
  void SetStatus(const QString& text, bool warning);
  // Subscribes to the document's changes while the window is shown; unsubscribes otherwise.
  void Listen();
  // Draws the field of the last result, with the mesh when asked.
  void ShowPicture();

  QPointer<TStakForm> doc_;
  std::optional<model::StakSnapshot> seen_;  // the stack-up of the last request
  QFutureWatcher<Outcome>* watcher_;
  model::Subscription listening_;
  quint64 latest_ = 0;
  bool running_ = false;
  std::optional<Job> pending_;
  std::shared_ptr<std::atomic<bool>> cancel_;  // of the running job
  QString resultText_;
  lines::LineGeometry geometry_;
  std::optional<lines::FieldSolution> field_;
  drawing::Scene scene_;
  QImage image_;
  int pictureFilterIndex_ = 1;
  int started_ = 0;
  int shown_ = 0;
  int cancelled_ = 0;
  bool filling_ = false;
};

// The main figures of a result in one line, each to 4 significant digits: Z0, εeff, the delay
// and, at a frequency, the total loss; Zdiff and Zcomm of a pair.
QString LineSummaryText(const lines::LineResult& result);

// The figures of a result's sweep for the plot: Z0 (real part), εeff and loss per mode; for a
// single trace the loss also by part. Empty with fewer than two frequencies.
SweepSeries LineSweepSeries(const lines::LineResult& result);

// Frequencies (Hz) of the frequency field's text in GHz: empty text none, one value (0 and above),
// or a linear sweep START:STOP:N. Throws std::invalid_argument naming what is wrong.
std::vector<double> ParseGigahertz(const QString& text);

// The colour of a warning in the status line.
QColor LineWarningColor();

// The name the calculator knows a metal by: its layer name, else its metal name.
QString LineMetalName(const model::TMetal& metal);

}  // namespace ui
