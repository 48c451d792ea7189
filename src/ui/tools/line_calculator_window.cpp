/*
 * Runs a non-modal calculator of transmission-line figures for a trace in the open document's
 * stack-up. Every field change calls Recalculate, and Submit turns the form into a Job holding a
 * snapshot of the stack-up. Start runs the static Run on a worker thread through QtConcurrent, and
 * Finished takes the Outcome back on the GUI thread, showing it only if its id is still the
 * latest. At most one job runs: a newer request raises the running job's cancel flag and waits in
 * pending_, where it replaces any older waiting job. The window listens to document changes only
 * while it is visible; when it is shown again, it compares a fresh snapshot with the last one it
 * used.
 */
#include "ui/tools/line_calculator_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <stdexcept>

#include "drawing/field_picture.h"
#include "lines/line_report.h"
#include "scene_qt/scene_painter.h"
#include "ui/document/picture_export.h"
#include "ui/document/stak_form.h"

namespace ui {

namespace {

// These values follow the order in which the constructor adds the Kind combo box's items.
enum KindIndex { kSingle = 0, kCoupled = 1, kCoplanar = 2, kCoplanarOverPlane = 3, kBroadside = 4 };

// More points than this in a sweep is a typing error rather than a wish.
constexpr int kMaxSweepPoints = 10000;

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
  // Only the first problem found is kept. If W is "abc" and S is "x", the message names W, and
  // later fields still return nullopt.
  if (!ok && problem.isEmpty()) problem = what + " is not a number: \"" + text + "\"";
  return ok ? std::optional<double>(value) : std::nullopt;
}

// A number of the frequency text, all of it, finite.
double GigahertzValue(const QString& text, const QString& whole) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  // A text that is not a number, or is not finite, is rejected with the whole frequency text
  // quoted, even when only one part of a sweep is wrong.
  if (!ok || !std::isfinite(value)) {
    throw std::invalid_argument(
        ("The frequency is a value in GHz or a sweep START:STOP:N in GHz, not \"" + whole + "\"")
            .toStdString());
  }
  return value;
}

// Index 0 is "default" and index 1 is "none", matching the first two entries FillChoices puts in
// the plane boxes; an empty box (index -1) also counts as default. Any other entry is a level name
// parsed against the stack.
lines::Reference ReferenceOf(const QComboBox* box, const model::Tstak& stak) {
  if (box->currentIndex() <= 0) return lines::Reference::Default();
  if (box->currentIndex() == 1) return lines::Reference::None();
  return lines::ParseReference(stak, box->currentText().toStdString());
}

}  // namespace

// Returns frequencies in Hz. Empty text gives an empty list; a single value must be 0 or above, so
// "2.5" gives {2.5e9}. A sweep "1:3:3" gives start 1e9, stop 3e9 and u = 0, 0.5, 1, so {1e9, 2e9,
// 3e9}; a sweep with N = 1 gives just {start}.
std::vector<double> ParseGigahertz(const QString& raw) {
  const QString text = raw.trimmed();
  if (text.isEmpty()) return {};
  const QStringList parts = text.split(QLatin1Char(':'));
  if (parts.size() == 1) {
    const double f = GigahertzValue(text, text);
    if (f < 0) throw std::invalid_argument("The frequency is 0 GHz or above");
    return {f * 1e9};
  }
  if (parts.size() != 3) {
    throw std::invalid_argument(
        ("A frequency sweep is START:STOP:N in GHz, not \"" + text + "\"").toStdString());
  }
  // In Hz before the steps, as the command line steps its sweep.
  const double start = GigahertzValue(parts[0], text) * 1e9;
  const double stop = GigahertzValue(parts[1], text) * 1e9;
  const double count = GigahertzValue(parts[2], text);
  // Written as negations, so the check states what is accepted: a start strictly above 0 and a
  // stop at or above the start.
  if (!(start > 0) || !(stop >= start)) {
    throw std::invalid_argument(
        "A frequency sweep runs from a START above 0 GHz up to a STOP not below it");
  }
  // N must be a whole number: "2.5", "0" and anything above kMaxSweepPoints are rejected.
  if (count != std::floor(count) || count < 1 || count > kMaxSweepPoints) {
    throw std::invalid_argument("A frequency sweep's N is a whole number from 1 to " +
                                std::to_string(kMaxSweepPoints));
  }
  const int n = static_cast<int>(count);
  std::vector<double> out;
  for (int i = 0; i < n; ++i) {
    const double u = n == 1 ? 0 : static_cast<double>(i) / (n - 1);
    out.push_back(start + (stop - start) * u);
  }
  // The last point is set to stop exactly, since start + (stop - start) * 1 can differ from stop
  // by rounding.
  if (n > 1) out.back() = stop;
  return out;
}

// Yields an empty series unless the request had at least two frequencies and every mode has one
// sweep point per frequency. A coupled line gives even and odd curves for impedance, permittivity
// and total loss; a single trace gives one curve each, plus conductor and dielectric loss curves.
SweepSeries LineSweepSeries(const lines::LineResult& r) {
  SweepSeries series;
  if (r.request.frequencies.size() < 2) return series;
  std::vector<std::pair<QString, const lines::ModeFigures*>> modes;
  if (r.coupled()) {
    modes = {{QStringLiteral("even"), &r.even}, {QStringLiteral("odd"), &r.odd}};
  } else {
    modes = {{QStringLiteral("Z0"), &r.single}};
  }
  for (const auto& [name, mode] : modes) {
    // Returns a fresh empty series, so a mismatch shows no plot at all rather than some of the
    // curves.
    if (mode->sweep.size() != r.request.frequencies.size()) return {};
  }
  series.frequencies = r.request.frequencies;
  // Builds one named curve by applying get to each sweep point in order.
  auto curve = [](const QString& name, const lines::ModeFigures& m, auto get) {
    SweepCurve c{name, {}};
    for (const lines::FrequencyPoint& p : m.sweep) c.values.push_back(get(p));
    return c;
  };
  // The plotted impedance is the real part of the complex z0.
  auto z0 = [](const lines::FrequencyPoint& p) { return p.z0.real(); };
  auto eeff = [](const lines::FrequencyPoint& p) { return p.eeff; };
  auto total = [](const lines::FrequencyPoint& p) { return p.totalLoss; };
  if (r.coupled()) {
    for (const auto& [name, mode] : modes) {
      series.impedance.push_back(curve(name, *mode, z0));
      series.permittivity.push_back(curve(name, *mode, eeff));
      series.loss.push_back(curve(name, *mode, total));
    }
  } else {
    series.impedance.push_back(curve(QStringLiteral("Z0"), r.single, z0));
    series.permittivity.push_back(curve(QStringLiteral("εeff"), r.single, eeff));
    series.loss.push_back(curve(QStringLiteral("total"), r.single, total));
    series.loss.push_back(curve(QStringLiteral("conductor"), r.single,
                                [](const lines::FrequencyPoint& p) { return p.conductorLoss; }));
    series.loss.push_back(curve(QStringLiteral("dielectric"), r.single,
                                [](const lines::FrequencyPoint& p) { return p.dielectricLoss; }));
  }
  return series;
}

QColor LineWarningColor() {
  return QColor(176, 80, 0);
}

// Loss figures appear only when the report frequency is above 0, and each is dielectric plus
// conductor loss. A coupled pair shows only the odd mode's loss. Numbers are given to 4
// significant digits.
QString LineSummaryText(const lines::LineResult& r) {
  auto n = [](double value) { return Significant(value, 4, true); };
  const bool lossy = r.request.frequency > 0;
  auto loss = [&](const lines::ModeFigures& m) {
    return n(m.dielectricLoss + m.conductorLoss) + QStringLiteral(" dB/mm");
  };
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

// Uses the layer name, falling back to the metal name when that is empty. The Metal boxes list
// these texts, and Submit sends the chosen text as the request's metal.
QString LineMetalName(const model::TMetal& metal) {
  return QString::fromStdString(metal.LayerName.empty() ? metal.MetalName : metal.LayerName);
}

// Builds the widgets and layout and wires every input to a recalculation. Nothing is calculated
// until SetDocument supplies a document.
TLineCalculatorWindow::TLineCalculatorWindow(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Line calculator"));
  setModal(false);
  Metal = new QComboBox;
  Kind = new QComboBox;
  Kind->addItems({QStringLiteral("Single trace"), QStringLiteral("Coupled pair"),
                  QStringLiteral("Coplanar, no plane"), QStringLiteral("Coplanar over a plane"),
                  QStringLiteral("Broadside pair")});
  Width = new QLineEdit(QStringLiteral("100"));
  Spacing = new QLineEdit(QStringLiteral("100"));
  Gap = new QLineEdit(QStringLiteral("100"));
  Above = new QComboBox;
  Below = new QComboBox;
  Metal2 = new QComboBox;
  Metal2->setToolTip(QStringLiteral("The second trace's metal, on another level"));
  Width2 = new QLineEdit;
  Width2->setPlaceholderText(QStringLiteral("as W"));
  Offset2 = new QLineEdit(QStringLiteral("0"));
  Offset2->setToolTip(QStringLiteral("The second trace's centre right of the first one's"));
  AsSheet = new QCheckBox(QStringLiteral("Solve as s&heets"));
  AsSheet->setToolTip(QStringLiteral("Every metal as a zero-thickness sheet on its level"));
  EtchFactor = new QLineEdit;
  EtchFactor->setPlaceholderText(QStringLiteral("rectangle"));
  EtchFactor->setToolTip(
      QStringLiteral("Etch factor F = t / ((W - Wtop) / 2) of a trapezoid; empty: a rectangle"));
  Roughness = new QLineEdit;
  Roughness->setPlaceholderText(QStringLiteral("the metals' own"));
  Roughness->setToolTip(
      QStringLiteral("RMS roughness of every face; empty: each metal's top and bottom roughness"));
  RoughnessModel = new QComboBox;
  RoughnessModel->addItems({QStringLiteral("Hammerstad–Jensen"), QStringLiteral("Groiss")});
  Frequency = new QLineEdit(QStringLiteral("1"));
  Frequency->setToolTip(
      QStringLiteral("One frequency in GHz (empty or 0: no losses), or a linear sweep "
                     "START:STOP:N in GHz, e.g. 0.1:40:201"));
  Target = new QLineEdit(QStringLiteral("50"));
  Synthesize = new QPushButton(QStringLiteral("&Synthesize width"));
  CopyResults = new QPushButton(QStringLiteral("&Copy results"));
  ShowMesh = new QCheckBox(QStringLiteral("Show m&esh"));
  ShowMesh->setToolTip(QStringLiteral("The grid the field was solved on"));
  ExportPicture = new QPushButton(QStringLiteral("E&xport picture..."));
  ExportPicture->setToolTip(QStringLiteral("Save the field picture as an SVG or PNG picture"));
  // Stays disabled until a field picture exists; ShowPicture updates it.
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
  form->addRow(QStringLiteral("Secon&d metal:"), Metal2);
  form->addRow(QStringLiteral("W2 [µm]:"), Width2);
  form->addRow(QStringLiteral("&Offset [µm]:"), Offset2);
  form->addRow(QStringLiteral("Etch facto&r:"), EtchFactor);
  form->addRow(QStringLiteral("Ro&ughness [µm]:"), Roughness);
  form->addRow(QStringLiteral("Roughness model:"), RoughnessModel);
  form->addRow(QString(), AsSheet);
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

  // The watcher's finished signal brings each worker result back to Finished on the GUI thread.
  watcher_ = new QFutureWatcher<Outcome>(this);
  connect(watcher_, &QFutureWatcher<Outcome>::finished, this, &TLineCalculatorWindow::Finished);

  // The filling_ guard keeps FillChoices' clearing and refilling, and Finished's write of a
  // synthesized width, from starting new calculations.
  auto changed = [this] {
    if (!filling_) Recalculate();
  };
  for (QComboBox* box : {Metal, Above, Below, Metal2, RoughnessModel}) {
    connect(box, &QComboBox::currentIndexChanged, this, changed);
  }
  // The enabled fields are updated before the recalculation, which reads the new kind.
  connect(Kind, &QComboBox::currentIndexChanged, this, [this, changed] {
    UpdateKind();
    changed();
  });
  for (QLineEdit* edit : {Width, Spacing, Gap, Width2, Offset2, EtchFactor, Roughness, Frequency}) {
    connect(edit, &QLineEdit::textChanged, this, changed);
  }
  connect(AsSheet, &QCheckBox::toggled, this, changed);
  connect(Synthesize, &QPushButton::clicked, this, &TLineCalculatorWindow::SynthesizeWidth);
  connect(CopyResults, &QPushButton::clicked, this, &TLineCalculatorWindow::CopyResultsExecute);
  // Toggling the mesh only redraws the existing field and does not recalculate.
  connect(ShowMesh, &QCheckBox::toggled, this, &TLineCalculatorWindow::ShowPicture);
  connect(ExportPicture, &QPushButton::clicked, this, &TLineCalculatorWindow::ExportPictureExecute);
  UpdateKind();
}

// Dropping pending_ first means no waiting job is left to start; the cancel flag makes the running
// solve stop at its next step, and waitForFinished blocks until Run has returned.
TLineCalculatorWindow::~TLineCalculatorWindow() {
  // A calculation still running holds only its own copies; stop it and wait for it before the
  // watcher goes.
  pending_.reset();
  if (cancel_) cancel_->store(true);
  watcher_->waitForFinished();
}

// The same document again changes nothing. For a new one, the last snapshot is forgotten, the
// subscription moves to the new document, and the choices are refilled before the first
// calculation.
void TLineCalculatorWindow::SetDocument(TStakForm* doc) {
  if (doc == doc_) return;
  doc_ = doc;
  seen_.reset();
  Listen();
  FillChoices();
  Recalculate();
}

void TLineCalculatorWindow::SelectMetal(const QString& name) {
  const int index = Metal->findText(name);
  if (index >= 0) Metal->setCurrentIndex(index);
}

// Choices are remembered by text and chosen again after the refill, and filling_ keeps each change
// from recalculating. Only metals with a level are offered. The plane boxes list "default",
// "none", then levels -1 through DielectricCount - 1, so 3 dielectrics give 6 entries.
void TLineCalculatorWindow::FillChoices() {
  filling_ = true;
  const QString metal = Metal->currentText();
  const QString metal2 = Metal2->currentText();
  const QString above = Above->currentText();
  const QString below = Below->currentText();
  Metal->clear();
  Metal2->clear();
  Above->clear();
  Below->clear();
  if (doc_) {
    const model::Tstak& stak = doc_->Stak();
    for (const auto& m : stak.MetalList) {
      if (!m->SonLevel.empty()) {
        Metal->addItem(LineMetalName(*m));
        Metal2->addItem(LineMetalName(*m));
      }
    }
    QStringList levels = {QStringLiteral("default"), QStringLiteral("none")};
    for (int level = -1; level < stak.DielectricCount(); ++level) {
      levels << QString::fromStdString(stak.LayerNumberToString(level));
    }
    Above->addItems(levels);
    Below->addItems(levels);
  }
  // A vanished metal leaves the box on its first entry, the one that became current when it was
  // added.
  if (Metal->findText(metal) >= 0) Metal->setCurrentIndex(Metal->findText(metal));
  if (Metal2->findText(metal2) >= 0) {
    Metal2->setCurrentIndex(Metal2->findText(metal2));
  } else if (Metal2->count() > 1) {
    Metal2->setCurrentIndex(1);  // another metal than the first one's default
  }
  if (Above->findText(above) >= 0) Above->setCurrentIndex(Above->findText(above));
  if (Below->findText(below) >= 0) Below->setCurrentIndex(Below->findText(below));
  filling_ = false;
}

// Spacing applies only to a coupled pair, Gap to both coplanar kinds, and the second-trace fields
// only to a broadside pair. The plane boxes are disabled for coplanar without a plane, because
// Submit then sets both planes to none.
void TLineCalculatorWindow::UpdateKind() {
  const int kind = Kind->currentIndex();
  Spacing->setEnabled(kind == kCoupled);
  Gap->setEnabled(kind == kCoplanar || kind == kCoplanarOverPlane);
  for (QWidget* second : {static_cast<QWidget*>(Metal2), static_cast<QWidget*>(Width2),
                          static_cast<QWidget*>(Offset2)}) {
    second->setEnabled(kind == kBroadside);
  }
  Above->setEnabled(kind != kCoplanar);
  Below->setEnabled(kind != kCoplanar);
  Target->setToolTip(kind == kCoupled ? QStringLiteral("Zdiff of the pair")
                                      : QStringLiteral("Z0 of the trace"));
}

void TLineCalculatorWindow::Recalculate() {
  Submit(std::nullopt);
}

// An empty target asks for one; text that is not a number shows Number's message. Neither case
// starts a job.
void TLineCalculatorWindow::SynthesizeWidth() {
  QString problem;
  const std::optional<double> target = Number(Target, QStringLiteral("The target"), problem);
  if (!target) {
    SetStatus(problem.isEmpty() ? QStringLiteral("Enter a target impedance") : problem, false);
    return;
  }
  Submit(target);
}

// An empty series hides the plot, leaving the space to the report.
void TLineCalculatorWindow::ShowSweep(SweepSeries series) {
  const bool any = !series.Empty();
  Sweep->SetSeries(std::move(series));
  Sweep->setVisible(any);
}

void TLineCalculatorWindow::CopyResultsExecute() {
  QApplication::clipboard()->setText(resultText_);
}

// The file name offered is the document's name without suffix, a dash, and the metal of the shown
// geometry. The picture is drawn again at export size rather than scaled from the one on screen.
void TLineCalculatorWindow::ExportPictureExecute() {
  if (!field_) return;
  const QString preset = doc_ ? WithoutSuffix(doc_->FileName()) + QLatin1Char('-') +
                                    QString::fromStdString(geometry_.metal)
                              : QString();
  ui::ExportPicture(this, pictureFilterIndex_, preset, [this](bool) {
    return drawing::DrawFieldPicture(geometry_, *field_, kExportWidth, kExportHeight,
                                     ShowMesh->isChecked());
  });
}

// With no field, the picture, its image and the export button are all cleared.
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

// Reads the whole form into a Job. The stack-up goes in as a snapshot, so the worker never touches
// the document; seen_ records that snapshot for showEvent.
void TLineCalculatorWindow::Submit(std::optional<double> target) {
  // Whatever comes next, the running calculation is out of date: it stops at its next step.
  if (cancel_) cancel_->store(true);
  if (!doc_) {
    SetStatus(QStringLiteral("No document is open"), false);
    return;
  }
  Job job;
  job.stack = model::TakeSnapshot(doc_->Stak());
  seen_ = job.stack;
  job.target = target;
  QString problem;
  lines::LineRequest& r = job.request;
  r.metal = Metal->currentText().toStdString();
  // A synthesis searches from its own start, as the command line's does, so that both find the
  // same width.
  const std::optional<double> width = Number(Width, QStringLiteral("W"), problem);
  // While synthesizing, width is sent as 0; an empty W is sent as -1. Spacing and gap are filled
  // only for the kinds that use them.
  r.width = target ? 0 : width.value_or(-1);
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
  if (kind == kBroadside) {
    // An empty W2 takes r.width and an empty offset takes 0.
    r.second =
        lines::SecondTrace{Metal2->currentText().toStdString(),
                           Number(Width2, QStringLiteral("W2"), problem).value_or(r.width),
                           Number(Offset2, QStringLiteral("The offset"), problem).value_or(0)};
  }
  r.asSheet = AsSheet->isChecked();
  r.etchFactor = Number(EtchFactor, QStringLiteral("The etch factor"), problem);
  r.roughness = Number(Roughness, QStringLiteral("The roughness"), problem);
  r.roughnessModel = RoughnessModel->currentIndex() == 1 ? lines::RoughnessModel::Groiss
                                                         : lines::RoughnessModel::Hammerstad;
  // As the command line takes --freq: one value is the report's frequency (and a sweep of one
  // when above 0), several are the sweep.
  try {
    // "0" sets a frequency of 0 with no sweep; "1" sets 1e9 and a one-point sweep; "0.1:40:201"
    // sets a 201-point sweep and leaves r.frequency as it was.
    const std::vector<double> frequencies = ParseGigahertz(Frequency->text());
    if (frequencies.size() == 1) r.frequency = frequencies.front();
    if (!frequencies.empty() && frequencies.front() > 0) r.frequencies = frequencies;
  } catch (const std::invalid_argument& e) {
    if (problem.isEmpty()) problem = QString::fromStdString(e.what());
  }
  // The id advances even when the form has a problem, so any result still running is out of date
  // and Finished will not show it.
  job.id = ++latest_;
  ++started_;
  if (!problem.isEmpty()) {
    // A value that is no number: nothing is computed, and no older result stays on show.
    pending_.reset();
    resultText_.clear();
    field_.reset();
    ShowPicture();
    ShowSweep({});
    Summary->clear();
    Results->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Results->setPlainText(problem);
    SetStatus(problem, false);
    return;
  }
  SetStatus(QStringLiteral("Calculating…"), false);
  // Each job gets its own flag, so cancelling one job never stops a later one.
  job.cancel = std::make_shared<std::atomic<bool>>(false);
  if (running_) {
    pending_ = std::move(job);  // replaces an older waiting request, which never runs
  } else {
    Start(std::move(job));
  }
}

// cancel_ holds the running job's flag so a later Submit or the destructor can raise it.
void TLineCalculatorWindow::Start(Job job) {
  running_ = true;
  cancel_ = job.cancel;
  watcher_->setFuture(QtConcurrent::run(&TLineCalculatorWindow::Run, std::move(job)));
}

// Runs on a worker thread and reads nothing but its Job: it rebuilds a stack from the snapshot and
// resolves its dependencies. The solver sees the cancel flag through a raw pointer, which the job
// keeps alive through its shared_ptr. A synthesis also reports the width it found; a cancelled
// solve only marks the outcome, and any other exception becomes its error text.
TLineCalculatorWindow::Outcome TLineCalculatorWindow::Run(const Job& job) {
  Outcome out;
  out.id = job.id;
  model::Tstak stak;
  model::RestoreSnapshot(stak, job.stack);
  stak.SetDependencies();
  lines::Accuracy accuracy;
  accuracy.cancel = job.cancel.get();
  try {
    lines::LineResult result;
    std::optional<lines::SynthesisNote> note;
    if (job.target) {
      lines::SynthesisResult found =
          lines::SynthesizeWidth(stak, job.request, *job.target, accuracy);
      note = lines::SynthesisNote{*job.target, found.evaluations};
      result = std::move(found.line);
      out.width = result.request.width;
    } else {
      result = lines::CalculateLine(stak, job.request, accuracy);
    }
    out.text = QString::fromStdString(lines::LineReportText(result, note));
    out.summary = LineSummaryText(result);
    // Only the first warning reaches the status line; the full report carries the rest.
    if (!result.warnings.empty()) out.warning = QString::fromStdString(result.warnings.front());
    out.sweep = LineSweepSeries(result);
    out.field = lines::ResultField(result);
    out.geometry = std::move(result.geometry);
  } catch (const lines::SolveCancelled&) {
    out.cancelled = true;  // a newer request took its place: nothing to say
  } catch (const std::exception& e) {
    out.error = QString::fromStdString(e.what());
  }
  return out;
}

// Runs on the GUI thread. Cancelled results are only counted, and results whose id is older than
// latest_ are dropped unseen. In both cases a waiting job is then started.
void TLineCalculatorWindow::Finished() {
  running_ = false;
  cancel_.reset();
  const Outcome outcome = watcher_->result();
  if (outcome.cancelled) {
    ++cancelled_;
  } else if (outcome.id == latest_) {
    ++shown_;
    if (outcome.error.isEmpty()) {
      resultText_ = outcome.text;
      geometry_ = outcome.geometry;
      field_ = outcome.field;
      ShowPicture();
      ShowSweep(outcome.sweep);
      Summary->setText(outcome.summary);
      // A report's tables keep their columns; a message wraps.
      Results->setLineWrapMode(QPlainTextEdit::NoWrap);
      Results->setPlainText(outcome.text);
      if (outcome.warning.isEmpty()) {
        SetStatus(QString(), false);
      } else {
        SetStatus(QStringLiteral("Warning: ") + outcome.warning, true);
      }
      // A synthesized width is written back under filling_, so the form shows it without starting
      // another solve; with 6 significant digits, 123.456789 shows as "123.457".
      if (outcome.width > 0) {
        filling_ = true;
        Width->setText(QString::number(outcome.width, 'g', 6));
        filling_ = false;
      }
    } else {
      resultText_.clear();
      field_.reset();
      ShowPicture();
      ShowSweep({});
      Summary->clear();
      Results->setLineWrapMode(QPlainTextEdit::WidgetWidth);
      Results->setPlainText(QStringLiteral("Cannot solve: ") + outcome.error);
      SetStatus(outcome.error, false);
    }
  }
  if (pending_) {
    Job next = std::move(*pending_);
    pending_.reset();
    Start(std::move(next));
  }
}

// Warnings are shown in the warning color; any other text takes the window's normal text color.
void TLineCalculatorWindow::SetStatus(const QString& text, bool warning) {
  QPalette palette = Status->palette();
  palette.setColor(QPalette::WindowText,
                   warning ? LineWarningColor() : this->palette().color(QPalette::WindowText));
  Status->setPalette(palette);
  Status->setText(text);
}

// Any old subscription is dropped first, so the window never listens twice. A new one is made only
// for an open document while the window is visible; a change of entries or a load refills the
// choices and recalculates.
void TLineCalculatorWindow::Listen() {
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
