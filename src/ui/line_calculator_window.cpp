/*
 * Runs a non-modal calculator for lines drawn on a metal of the open document's stack-up. Edits of
 * the fields and choices go through Recalculate or SynthesizeWidth to Submit, which copies the
 * stack-up and the request into a Job. At most one Job runs on a worker thread; a newer one waits
 * in pending_, replacing any older waiting one. Finished shows an outcome only while its id is
 * still latest_, then starts the waiting job. The filling_ flag keeps programmatic changes of the
 * boxes and of W from calculating, and document changes are heard only while the window is shown.
 */
#include "ui/line_calculator_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "drawing/field_picture.h"
#include "lines/line_report.h"
#include "scene_qt/scene_painter.h"
#include "ui/picture_export.h"
#include "ui/stak_form.h"

namespace ui {

namespace {

enum KindIndex { kSingle = 0, kCoupled = 1, kCoplanar = 2, kCoplanarOverPlane = 3 };

// The field picture's size in pixels.
constexpr int kPictureWidth = 480;
constexpr int kPictureHeight = 320;
// An exported picture's size: wide enough for a report or a slide.
constexpr int kExportWidth = 1200;
constexpr int kExportHeight = 800;

// A number of a field; empty text gives nothing, anything else that is no number an error.
std::optional<double> Number(const QLineEdit* edit, const QString& what, QString& problem) {
  const QString text = edit->text().trimmed();
  if (text.isEmpty()) return std::nullopt;
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (!ok && problem.isEmpty()) problem = what + " is not a number: \"" + text + "\"";
  return ok ? std::optional<double>(value) : std::nullopt;
}

lines::Reference ReferenceOf(const QComboBox* box, const model::Tstak& stak) {
  // Index 0 is "default" and 1 is "none", as FillChoices lists them; an empty box (index -1) also
  // gives the default. Any other entry is a level name parsed against the stack-up.
  if (box->currentIndex() <= 0) return lines::Reference::Default();
  if (box->currentIndex() == 1) return lines::Reference::None();
  return lines::ParseReference(stak, box->currentText().toStdString());
}

}  // namespace

QString LineSummaryText(const lines::LineResult& r) {
  auto n = [](double value) { return Significant(value, 4, true); };
  // Loss is shown only when a frequency was given; Submit turns an empty frequency into 0.
  const bool lossy = r.request.frequency > 0;
  auto loss = [&](const lines::ModeFigures& m) {
    return n(m.dielectricLoss + m.conductorLoss) + QStringLiteral(" dB/mm");
  };
  // A pair shows only the odd mode's loss, the sum of its dielectric and conductor loss.
  if (r.coupled()) {
    QString text = QStringLiteral("Zdiff = ") + n(r.zdiff) + QStringLiteral(" Ω   Zcomm = ") +
                   n(r.zcomm) + QStringLiteral(" Ω   εeff odd = ") + n(r.odd.eeff) +
                   QStringLiteral(", even = ") + n(r.even.eeff);
    if (lossy) text += QStringLiteral("   loss odd = ") + loss(r.odd);
    return text;
  }
  QString text = QStringLiteral("Z0 = ") + n(r.single.z0) + QStringLiteral(" Ω   εeff = ") +
                 n(r.single.eeff) + QStringLiteral("   delay = ") + n(r.single.delay) +
                 QStringLiteral(" ps/mm");
  if (lossy) text += QStringLiteral("   loss = ") + loss(r.single);
  return text;
}

QString LineMetalName(const model::TMetal& metal) {
  // FillChoices lists metals under this name, and Submit sends the chosen text as the request's
  // metal.
  return QString::fromStdString(metal.LayerName.empty() ? metal.MetalName : metal.LayerName);
}

TLineCalculatorWindow::TLineCalculatorWindow(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Line calculator"));
  setModal(false);
  Metal = new QComboBox;
  Kind = new QComboBox;
  Kind->addItems({QStringLiteral("Single trace"), QStringLiteral("Coupled pair"),
                  QStringLiteral("Coplanar, no plane"), QStringLiteral("Coplanar over a plane")});
  Width = new QLineEdit(QStringLiteral("100"));
  Spacing = new QLineEdit(QStringLiteral("100"));
  Gap = new QLineEdit(QStringLiteral("100"));
  Above = new QComboBox;
  Below = new QComboBox;
  Frequency = new QLineEdit(QStringLiteral("1"));
  Target = new QLineEdit(QStringLiteral("50"));
  Synthesize = new QPushButton(QStringLiteral("&Synthesize width"));
  CopyResults = new QPushButton(QStringLiteral("&Copy results"));
  ShowMesh = new QCheckBox(QStringLiteral("Show m&esh"));
  ShowMesh->setToolTip(QStringLiteral("The grid the field was solved on"));
  ExportPicture = new QPushButton(QStringLiteral("E&xport picture..."));
  ExportPicture->setToolTip(QStringLiteral("Save the field picture as an SVG or PNG picture"));
  // Stays off until a field has been solved; ShowPicture switches it with each result.
  ExportPicture->setEnabled(false);
  Summary = new QLabel;
  Summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QFont bold = Summary->font();
  bold.setBold(true);
  Summary->setFont(bold);
  Results = new QPlainTextEdit;
  Results->setReadOnly(true);
  Results->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  Results->setMinimumWidth(460);
  // The whole report of a single trace fits without scrolling.
  Results->setMinimumHeight(Results->fontMetrics().lineSpacing() * 20);
  Picture = new QLabel;
  Picture->setMinimumSize(kPictureWidth, kPictureHeight);
  Picture->setAlignment(Qt::AlignCenter);
  Status = new QLabel;
  Sweep = new TSweepPlot;
  Sweep->hide();

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("&Metal:"), Metal);
  form->addRow(QStringLiteral("&Line:"), Kind);
  form->addRow(QStringLiteral("&W [µm]:"), Width);
  form->addRow(QStringLiteral("S [µm]:"), Spacing);
  form->addRow(QStringLiteral("&G [µm]:"), Gap);
  form->addRow(QStringLiteral("Plane &above:"), Above);
  form->addRow(QStringLiteral("Plane &below:"), Below);
  form->addRow(QStringLiteral("&Frequency [GHz]:"), Frequency);
  form->addRow(QStringLiteral("&Target [Ω]:"), Target);
  form->addRow(QString(), Synthesize);
  auto* left = new QVBoxLayout;
  left->addLayout(form);
  left->addStretch();
  left->addWidget(ShowMesh);
  left->addWidget(ExportPicture);
  left->addWidget(CopyResults);
  auto* right = new QVBoxLayout;
  right->addWidget(Summary);
  right->addWidget(Results, 1);
  right->addWidget(Picture);
  right->addWidget(Sweep, 1);
  right->addWidget(Status);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left);
  layout->addLayout(right, 1);

  // Owned by the window; each worker result reaches Finished through it.
  watcher_ = new QFutureWatcher<Outcome>(this);
  connect(watcher_, &QFutureWatcher<Outcome>::finished, this, &TLineCalculatorWindow::Finished);

  auto changed = [this] {
    if (!filling_) Recalculate();
  };
  for (QComboBox* box : {Metal, Above, Below}) {
    connect(box, &QComboBox::currentIndexChanged, this, changed);
  }
  // UpdateKind runs first, so the enabled fields match the new kind before the request is built.
  connect(Kind, &QComboBox::currentIndexChanged, this, [this, changed] {
    UpdateKind();
    changed();
  });
  for (QLineEdit* edit : {Width, Spacing, Gap, Frequency}) {
    connect(edit, &QLineEdit::textChanged, this, changed);
  }
  connect(Synthesize, &QPushButton::clicked, this, &TLineCalculatorWindow::SynthesizeWidth);
  connect(CopyResults, &QPushButton::clicked, this, &TLineCalculatorWindow::CopyResultsExecute);
  connect(ShowMesh, &QCheckBox::toggled, this, &TLineCalculatorWindow::ShowPicture);
  connect(ExportPicture, &QPushButton::clicked, this, &TLineCalculatorWindow::ExportPictureExecute);
  // Only the enabled states are set here; the first calculation comes from SetDocument.
  UpdateKind();
}

TLineCalculatorWindow::~TLineCalculatorWindow() {
  // A calculation still running holds only its own copies; wait for it before the watcher goes.
  pending_.reset();
  watcher_->waitForFinished();
}

void TLineCalculatorWindow::SetDocument(TStakForm* doc) {
  // The same document again does nothing. A new one clears seen_, so the next showing refills and
  // recalculates; Listen subscribes to it if the window is visible.
  if (doc == doc_) return;
  doc_ = doc;
  seen_.reset();
  Listen();
  FillChoices();
  Recalculate();
}

void TLineCalculatorWindow::SelectMetal(const QString& name) {
  // An unknown name leaves the choice as it is; a new choice recalculates through the index
  // signal.
  const int index = Metal->findText(name);
  if (index >= 0) Metal->setCurrentIndex(index);
}

void TLineCalculatorWindow::FillChoices() {
  // Clearing and refilling fire index signals; filling_ keeps them from calculating, and callers
  // call Recalculate once afterwards.
  filling_ = true;
  const QString metal = Metal->currentText();
  const QString above = Above->currentText();
  const QString below = Below->currentText();
  Metal->clear();
  Above->clear();
  Below->clear();
  if (doc_) {
    const model::Tstak& stak = doc_->Stak();
    for (const auto& m : stak.MetalList) {
      if (!m->SonLevel.empty()) Metal->addItem(LineMetalName(*m));
    }
    QStringList levels = {QStringLiteral("default"), QStringLiteral("none")};
    // Levels run from -1 to the dielectric count minus one: with 3 dielectrics, 4 level names
    // follow "default" and "none", 6 entries in all.
    for (int level = -1; level < stak.DielectricCount(); ++level) {
      levels << QString::fromStdString(stak.LayerNumberToString(level));
    }
    Above->addItems(levels);
    Below->addItems(levels);
  }
  // An earlier choice is kept while its text is still offered; otherwise the box stays on the
  // first item.
  if (Metal->findText(metal) >= 0) Metal->setCurrentIndex(Metal->findText(metal));
  if (Above->findText(above) >= 0) Above->setCurrentIndex(Above->findText(above));
  if (Below->findText(below) >= 0) Below->setCurrentIndex(Below->findText(below));
  filling_ = false;
}

void TLineCalculatorWindow::UpdateKind() {
  const int kind = Kind->currentIndex();
  Spacing->setEnabled(kind == kCoupled);
  Gap->setEnabled(kind == kCoplanar || kind == kCoplanarOverPlane);
  // A coplanar line without a plane ignores both choices, as Submit sets both references to none.
  Above->setEnabled(kind != kCoplanar);
  Below->setEnabled(kind != kCoplanar);
  Target->setToolTip(kind == kCoupled ? QStringLiteral("Zdiff of the pair")
                                      : QStringLiteral("Z0 of the trace"));
}

void TLineCalculatorWindow::Recalculate() {
  Submit(std::nullopt);
}

void TLineCalculatorWindow::SynthesizeWidth() {
  QString problem;
  const std::optional<double> target = Number(Target, QStringLiteral("The target"), problem);
  // An empty target asks for one; text that is no number shows the parse message instead.
  if (!target) {
    Status->setText(problem.isEmpty() ? QStringLiteral("Enter a target impedance") : problem);
    return;
  }
  Submit(target);
}

void TLineCalculatorWindow::ShowSweep(SweepSeries series) {
  const bool any = !series.Empty();
  Sweep->SetSeries(std::move(series));
  Sweep->setVisible(any);
}

void TLineCalculatorWindow::CopyResultsExecute() {
  // Copies the last shown report; after an error or a bad field the text is empty.
  QApplication::clipboard()->setText(resultText_);
}

void TLineCalculatorWindow::ExportPictureExecute() {
  if (!field_) return;
  // The suggested name is the file name without suffix, a hyphen and the shown result's metal:
  // "board.stk" with metal "M1" gives "board-M1". Without a document it is empty.
  const QString preset = doc_ ? WithoutSuffix(doc_->FileName()) + QLatin1Char('-') +
                                    QString::fromStdString(geometry_.metal)
                              : QString();
  // The export draws the shown field anew at 1200 by 800 pixels, with the mesh box as it is at
  // that moment.
  ui::ExportPicture(this, pictureFilterIndex_, preset, [this](bool) {
    return drawing::DrawFieldPicture(geometry_, *field_, kExportWidth, kExportHeight,
                                     ShowMesh->isChecked());
  });
}

void TLineCalculatorWindow::ShowPicture() {
  if (field_) {
    scene_ = drawing::DrawFieldPicture(geometry_, *field_, kPictureWidth, kPictureHeight,
                                       ShowMesh->isChecked());
    image_ = RenderSceneImage(scene_);
    Picture->setPixmap(QPixmap::fromImage(image_));
  } else {
    scene_ = {};
    image_ = QImage();
    Picture->clear();
  }
  ExportPicture->setEnabled(field_.has_value());
}

void TLineCalculatorWindow::Submit(std::optional<double> target) {
  if (!doc_) {
    Status->setText(QStringLiteral("No document is open"));
    return;
  }
  Job job;
  // The worker gets its own snapshot of the stack-up; seen_ records it so showEvent can tell later
  // edits.
  job.stack = model::TakeSnapshot(doc_->Stak());
  seen_ = job.stack;
  job.target = target;
  QString problem;
  lines::LineRequest& r = job.request;
  r.metal = Metal->currentText().toStdString();
  // An empty W becomes 0 when synthesizing and -1 otherwise; empty S and G become -1.
  r.width = Number(Width, QStringLiteral("W"), problem).value_or(target ? 0 : -1);
  const int kind = Kind->currentIndex();
  if (kind == kCoupled) {
    r.spacing = Number(Spacing, QStringLiteral("S"), problem).value_or(-1);
  }
  if (kind == kCoplanar || kind == kCoplanarOverPlane) {
    r.gap = Number(Gap, QStringLiteral("G"), problem).value_or(-1);
  }
  if (kind == kCoplanar) {
    r.above = lines::Reference::None();
    r.below = lines::Reference::None();
  } else {
    r.above = ReferenceOf(Above, doc_->Stak());
    r.below = ReferenceOf(Below, doc_->Stak());
  }
  // The field is in GHz and the request in Hz: "2.5" gives 2.5e9; empty gives 0, which leaves loss
  // out of the summary.
  r.frequency = Number(Frequency, QStringLiteral("The frequency"), problem).value_or(0) * 1e9;
  // The id advances even when a field is bad, so a job already running is not shown when it
  // finishes.
  job.id = ++latest_;
  ++started_;
  if (!problem.isEmpty()) {
    // A value that is no number: nothing is computed, and no older result stays on show.
    pending_.reset();
    resultText_.clear();
    field_.reset();
    ShowPicture();
    Summary->clear();
    Results->setPlainText(problem);
    Status->setText(problem);
    return;
  }
  Status->setText(QStringLiteral("Calculating…"));
  if (running_) {
    pending_ = std::move(job);  // replaces an older waiting request, which never runs
  } else {
    Start(std::move(job));
  }
}

void TLineCalculatorWindow::Start(Job job) {
  running_ = true;
  // Run is given the Job alone, with no window, so it works only on the job's copies.
  watcher_->setFuture(QtConcurrent::run(&TLineCalculatorWindow::Run, std::move(job)));
}

TLineCalculatorWindow::Outcome TLineCalculatorWindow::Run(const Job& job) {
  Outcome out;
  out.id = job.id;
  model::Tstak stak;
  // A fresh stack-up is rebuilt from the snapshot, and SetDependencies runs before any calculation
  // uses it.
  model::RestoreSnapshot(stak, job.stack);
  stak.SetDependencies();
  try {
    lines::LineResult result;
    std::optional<lines::SynthesisNote> note;
    if (job.target) {
      // Synthesis returns the line at the width it found; out.width carries that width back so
      // Finished can write it into W.
      lines::SynthesisResult found = lines::SynthesizeWidth(stak, job.request, *job.target);
      note = lines::SynthesisNote{*job.target, found.evaluations};
      result = std::move(found.line);
      out.width = result.request.width;
    } else {
      result = lines::CalculateLine(stak, job.request);
    }
    out.text = QString::fromStdString(lines::LineReportText(result, note));
    out.summary = LineSummaryText(result);
    out.field = lines::ResultField(result);
    out.geometry = std::move(result.geometry);
  } catch (const std::exception& e) {
    out.error = QString::fromStdString(e.what());
  }
  return out;
}

void TLineCalculatorWindow::Finished() {
  // Cleared first, so the Start below sees no job running.
  running_ = false;
  const Outcome outcome = watcher_->result();
  // An outcome older than latest_ is dropped unseen; the waiting job still starts below.
  if (outcome.id == latest_) {
    ++shown_;
    if (outcome.error.isEmpty()) {
      resultText_ = outcome.text;
      geometry_ = outcome.geometry;
      field_ = outcome.field;
      ShowPicture();
      Summary->setText(outcome.summary);
      Results->setPlainText(outcome.text);
      Status->clear();
      // Only a synthesis sets width; filling_ keeps the new W text from starting another
      // calculation. 'g' with 6 digits writes 123.4567 as "123.457".
      if (outcome.width > 0) {
        filling_ = true;
        Width->setText(QString::number(outcome.width, 'g', 6));
        filling_ = false;
      }
    } else {
      resultText_.clear();
      field_.reset();
      ShowPicture();
      Summary->clear();
      Results->setPlainText(QStringLiteral("Cannot solve: ") + outcome.error);
      Status->setText(outcome.error);
    }
  }
  // pending_ is emptied before Start so the same job is not started twice.
  if (pending_) {
    Job next = std::move(*pending_);
    pending_.reset();
    Start(std::move(next));
  }
}

void TLineCalculatorWindow::Listen() {
  // The old subscription is dropped first, so none to an earlier document remains.
  listening_.Unsubscribe();
  if (!doc_ || !isVisible()) return;
  listening_ = doc_->document.Subscribe([this](const model::DocumentChange& change) {
    if (change.Has(model::DocumentEvent::EntriesChanged) ||
        change.Has(model::DocumentEvent::Loaded)) {
      FillChoices();
      Recalculate();
    }
  });
}

void TLineCalculatorWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Listen();
  // Edits made while the window was closed went unheard: one look at the stack-up tells.
  if (doc_ && !(seen_ && model::SameStoredFields(*seen_, model::TakeSnapshot(doc_->Stak())))) {
    FillChoices();
    Recalculate();
  }
}

void TLineCalculatorWindow::hideEvent(QHideEvent* event) {
  // A closed window computes nothing: it stops listening until it is shown again.
  listening_.Unsubscribe();
  QDialog::hideEvent(event);
}

}  // namespace ui
