#include "ui/line_calculator_window.h"

#include <QApplication>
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
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

#include "lines/line_report.h"
#include "ui/stak_form.h"

namespace ui {

namespace {

enum KindIndex { kSingle = 0, kCoupled = 1, kCoplanar = 2, kCoplanarOverPlane = 3 };

// How often the document is looked at for edits while the window is shown.
constexpr int kFollowMs = 250;

QString MetalName(const model::TMetal& metal) {
  return QString::fromStdString(metal.LayerName.empty() ? metal.MetalName : metal.LayerName);
}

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
  if (box->currentIndex() <= 0) return lines::Reference::Default();
  if (box->currentIndex() == 1) return lines::Reference::None();
  return lines::ParseReference(stak, box->currentText().toStdString());
}

QRgb Colour(double v) {
  const double a = std::clamp(std::fabs(v), 0.0, 1.0);
  const int fade = static_cast<int>(std::lround(255 * (1 - a)));
  return v >= 0 ? qRgb(255, fade, fade) : qRgb(fade, fade, 255);
}

// Bilinear potential at (x, z) of the half-region grid; x >= 0.
double PotentialAt(const lines::FieldSolution& f, double x, double z) {
  const auto& xs = f.grid.x;
  const auto& zs = f.grid.z;
  const size_t i = static_cast<size_t>(
      std::clamp<long>(std::upper_bound(xs.begin(), xs.end(), x) - xs.begin() - 1, 0,
                       static_cast<long>(xs.size()) - 2));
  const size_t j = static_cast<size_t>(
      std::clamp<long>(std::upper_bound(zs.begin(), zs.end(), z) - zs.begin() - 1, 0,
                       static_cast<long>(zs.size()) - 2));
  const double u = std::clamp((x - xs[i]) / (xs[i + 1] - xs[i]), 0.0, 1.0);
  const double w = std::clamp((z - zs[j]) / (zs[j + 1] - zs[j]), 0.0, 1.0);
  const size_t nx = xs.size();
  auto at = [&](size_t a, size_t b) { return f.potential[b * nx + a]; };
  return (1 - u) * (1 - w) * at(i, j) + u * (1 - w) * at(i + 1, j) + (1 - u) * w * at(i, j + 1) +
         u * w * at(i + 1, j + 1);
}

}  // namespace

QImage FieldPicture(const lines::LineGeometry& g, const lines::FieldSolution& field, int width,
                    int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(qRgb(235, 235, 235));
  if (field.potential.empty() || g.conductors.empty()) return image;
  const lines::Conductor& trace = g.conductors.front();
  const double outer = trace.x1 + (g.conductors.size() > 1 ? g.conductors[1].x0 - trace.x1 : 0);
  double reach = outer;
  if (g.below.present) reach = std::max(reach, g.traceZ0 - g.below.z);
  if (g.above.present) reach = std::min(std::max(reach, g.above.z - g.traceZ1), 3 * reach);
  const double halfX = outer + reach;
  const double z0 = std::max(g.zBottom - reach / 10, g.traceZ0 - 1.5 * reach);
  const double z1 = std::min(g.zTop + reach / 10, g.traceZ1 + 1.5 * reach);
  const double scale = std::min(width / (2 * halfX), height / (z1 - z0));
  const double left = -width / (2 * scale);
  const double top = (z0 + z1) / 2 + height / (2 * scale);
  const double sign = g.coupled ? -1 : 1;  // the left half of a pair is its mirror image

  std::vector<double> values(static_cast<size_t>(width) * height, NAN);
  for (int py = 0; py < height; ++py) {
    const double z = top - (py + 0.5) / scale;
    for (int px = 0; px < width; ++px) {
      const double x = left + (px + 0.5) / scale;
      const double ax = std::fabs(x);
      QRgb colour;
      const bool plane = (g.below.present && z <= g.zBottom) || (g.above.present && z >= g.zTop);
      bool metal = plane;
      for (const lines::Conductor& c : g.conductors) {
        const double pad = c.z1 > c.z0 ? 0 : 1 / scale;  // a sheet is drawn a pixel or two thick
        if (ax >= c.x0 && ax <= c.x1 && z >= c.z0 - pad && z <= c.z1 + pad) metal = true;
      }
      if (metal) {
        colour = qRgb(110, 110, 110);
      } else if (ax > g.xMax || z < g.zBottom || z > g.zTop) {
        continue;
      } else {
        const double v = PotentialAt(field, ax, z) * (x < 0 ? sign : 1);
        values[static_cast<size_t>(py) * width + px] = v;
        colour = Colour(v);
      }
      image.setPixel(px, py, colour);
    }
  }
  // Equipotential lines where the tenth of the potential changes between neighbours.
  auto band = [](double v) { return static_cast<int>(std::floor(v * 10 + 1e-9)); };
  for (int py = 0; py + 1 < height; ++py) {
    for (int px = 0; px + 1 < width; ++px) {
      const double v = values[static_cast<size_t>(py) * width + px];
      const double r = values[static_cast<size_t>(py) * width + px + 1];
      const double d = values[static_cast<size_t>(py + 1) * width + px];
      if (std::isnan(v)) continue;
      if ((!std::isnan(r) && band(r) != band(v)) || (!std::isnan(d) && band(d) != band(v))) {
        image.setPixel(px, py, qRgb(40, 40, 40));
      }
    }
  }
  // Dielectric interfaces.
  for (size_t b = 0; b + 1 < g.bands.size(); ++b) {
    const int py = static_cast<int>(std::floor((top - g.bands[b].z1) * scale));
    if (py < 0 || py >= height) continue;
    for (int px = 0; px < width; px += 2) {
      if (!std::isnan(values[static_cast<size_t>(py) * width + px])) {
        image.setPixel(px, py, qRgb(90, 140, 90));
      }
    }
  }
  return image;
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
  Results = new QPlainTextEdit;
  Results->setReadOnly(true);
  Results->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  Results->setMinimumWidth(460);
  Picture = new QLabel;
  Picture->setMinimumSize(480, 320);
  Picture->setAlignment(Qt::AlignCenter);
  Status = new QLabel;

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
  left->addWidget(CopyResults);
  auto* right = new QVBoxLayout;
  right->addWidget(Results, 1);
  right->addWidget(Picture);
  right->addWidget(Status);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left);
  layout->addLayout(right, 1);

  watcher_ = new QFutureWatcher<Outcome>(this);
  connect(watcher_, &QFutureWatcher<Outcome>::finished, this, &TLineCalculatorWindow::Finished);
  follow_ = new QTimer(this);
  follow_->setInterval(kFollowMs);
  connect(follow_, &QTimer::timeout, this, &TLineCalculatorWindow::FollowDocument);

  auto changed = [this] {
    if (!filling_) Recalculate();
  };
  for (QComboBox* box : {Metal, Above, Below}) {
    connect(box, &QComboBox::currentIndexChanged, this, changed);
  }
  connect(Kind, &QComboBox::currentIndexChanged, this, [this, changed] {
    UpdateKind();
    changed();
  });
  for (QLineEdit* edit : {Width, Spacing, Gap, Frequency}) {
    connect(edit, &QLineEdit::textChanged, this, changed);
  }
  connect(Synthesize, &QPushButton::clicked, this, &TLineCalculatorWindow::SynthesizeWidth);
  connect(CopyResults, &QPushButton::clicked, this, &TLineCalculatorWindow::CopyResultsExecute);
  UpdateKind();
}

TLineCalculatorWindow::~TLineCalculatorWindow() {
  // A calculation still running holds only its own copies; wait for it before the watcher goes.
  pending_.reset();
  watcher_->waitForFinished();
}

void TLineCalculatorWindow::SetDocument(TStakForm* doc) {
  if (doc == doc_) return;
  doc_ = doc;
  seen_.reset();
  FillChoices();
  Recalculate();
}

void TLineCalculatorWindow::SelectMetal(const QString& name) {
  const int index = Metal->findText(name);
  if (index >= 0) Metal->setCurrentIndex(index);
}

void TLineCalculatorWindow::FillChoices() {
  filling_ = true;
  const QString metal = Metal->currentText();
  const QString above = Above->currentText();
  const QString below = Below->currentText();
  Metal->clear();
  Above->clear();
  Below->clear();
  if (doc_) {
    const model::Tstak& stak = doc_->aStak;
    for (const auto& m : stak.MetalList) {
      if (!m->SonLevel.empty()) Metal->addItem(MetalName(*m));
    }
    QStringList levels = {QStringLiteral("default"), QStringLiteral("none")};
    for (int level = -1; level < stak.DielectricCount(); ++level) {
      levels << QString::fromStdString(stak.LayerNumberToString(level));
    }
    Above->addItems(levels);
    Below->addItems(levels);
  }
  if (Metal->findText(metal) >= 0) Metal->setCurrentIndex(Metal->findText(metal));
  if (Above->findText(above) >= 0) Above->setCurrentIndex(Above->findText(above));
  if (Below->findText(below) >= 0) Below->setCurrentIndex(Below->findText(below));
  filling_ = false;
}

void TLineCalculatorWindow::UpdateKind() {
  const int kind = Kind->currentIndex();
  Spacing->setEnabled(kind == kCoupled);
  Gap->setEnabled(kind == kCoplanar || kind == kCoplanarOverPlane);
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
  if (!target) {
    Status->setText(problem.isEmpty() ? QStringLiteral("Enter a target impedance") : problem);
    return;
  }
  Submit(target);
}

void TLineCalculatorWindow::CopyResultsExecute() {
  QApplication::clipboard()->setText(resultText_);
}

void TLineCalculatorWindow::Submit(std::optional<double> target) {
  if (!doc_) {
    Status->setText(QStringLiteral("No document is open"));
    return;
  }
  Job job;
  job.stack = model::TakeSnapshot(doc_->aStak);
  seen_ = job.stack;
  job.target = target;
  QString problem;
  lines::LineRequest& r = job.request;
  r.metal = Metal->currentText().toStdString();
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
    r.above = ReferenceOf(Above, doc_->aStak);
    r.below = ReferenceOf(Below, doc_->aStak);
  }
  r.frequency = Number(Frequency, QStringLiteral("The frequency"), problem).value_or(0) * 1e9;
  job.id = ++latest_;
  ++started_;
  if (!problem.isEmpty()) {
    // A value that is no number: nothing is computed, and no older result stays on show.
    pending_.reset();
    resultText_.clear();
    Results->setPlainText(problem);
    Picture->clear();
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
  watcher_->setFuture(QtConcurrent::run(&TLineCalculatorWindow::Run, std::move(job)));
}

TLineCalculatorWindow::Outcome TLineCalculatorWindow::Run(const Job& job) {
  Outcome out;
  out.id = job.id;
  model::Tstak stak;
  model::RestoreSnapshot(stak, job.stack);
  stak.SetDependencies();
  try {
    lines::LineResult result;
    std::optional<lines::SynthesisNote> note;
    if (job.target) {
      lines::SynthesisResult found = lines::SynthesizeWidth(stak, job.request, *job.target);
      note = lines::SynthesisNote{*job.target, found.evaluations};
      result = std::move(found.line);
      out.width = result.request.width;
    } else {
      result = lines::CalculateLine(stak, job.request);
    }
    out.text = QString::fromStdString(lines::LineReportText(result, note));
    const lines::FieldSolution field = lines::SolveRequestField(stak, result.request);
    out.image = FieldPicture(result.geometry, field, 480, 320);
  } catch (const std::exception& e) {
    out.error = QString::fromStdString(e.what());
  }
  return out;
}

void TLineCalculatorWindow::Finished() {
  running_ = false;
  const Outcome outcome = watcher_->result();
  if (outcome.id == latest_) {
    ++shown_;
    if (outcome.error.isEmpty()) {
      resultText_ = outcome.text;
      image_ = outcome.image;
      Results->setPlainText(outcome.text);
      Picture->setPixmap(QPixmap::fromImage(outcome.image));
      Status->clear();
      if (outcome.width > 0) {
        filling_ = true;
        Width->setText(QString::number(outcome.width, 'g', 6));
        filling_ = false;
      }
    } else {
      resultText_.clear();
      image_ = QImage();
      Results->setPlainText(QStringLiteral("Cannot solve: ") + outcome.error);
      Picture->clear();
      Status->setText(outcome.error);
    }
  }
  if (pending_) {
    Job next = std::move(*pending_);
    pending_.reset();
    Start(std::move(next));
  }
}

void TLineCalculatorWindow::FollowDocument() {
  if (!doc_) return;
  const model::StakSnapshot now = model::TakeSnapshot(doc_->aStak);
  if (seen_ && model::SameStoredFields(*seen_, now)) return;
  FillChoices();
  Recalculate();
}

void TLineCalculatorWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  follow_->start();
  FollowDocument();
}

void TLineCalculatorWindow::hideEvent(QHideEvent* event) {
  follow_->stop();
  QDialog::hideEvent(event);
}

}  // namespace ui
