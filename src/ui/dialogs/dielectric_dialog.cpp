/*
 * Builds the dielectric properties dialog and runs it on a copy of one layer. Edit loads the copy
 * through initFromDielectric, runs the dialog modally and returns the copy only if btnOKClick
 * accepted. theDielectric points into edited_, so OK does nothing until a layer is loaded.
 * Conductivity and resistivity are two views of one value: the radio buttons choose which field
 * can be typed in, and leaving either field rewrites the other through the event filter, while
 * only sigma is bound to the layer.
 */
#include "ui/dialogs/dielectric_dialog.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <exception>

#include "model/stak.h"
#include "model/stak_edits.h"
#include "model/str_util.h"
#include "ui/dialogs/dialog_layout.h"
#include "ui/dialogs/typed_name.h"
#include "ui/frame/user_prompts.h"

namespace ui {

TDielectricDialog::TDielectricDialog(QWidget* parent) : QDialog(parent) {
  SetupFixedDialog(this, QStringLiteral("Dielectric Properties"), 417, 420);

  GroupBox1 = PlaceGroupBox(this, QStringLiteral("Dielectric "), 16, 8, 385, 225);
  PlaceLabel(GroupBox1, QStringLiteral("Material name"), 32, 32);
  materialname = PlaceEdit(GroupBox1, 160, 24, 137, 24);
  PlaceLabel(GroupBox1, QStringLiteral("Thickness"), 32, 64);
  thickness = PlaceEdit(GroupBox1, 160, 56, 137, 24);
  PlaceLabel(GroupBox1, QStringLiteral("µm"), 304, 64);
  PlaceLabel(GroupBox1, QStringLiteral("epsilon r"), 32, 96);
  erel = PlaceEdit(GroupBox1, 160, 88, 137, 24);
  PlaceLabel(GroupBox1, QStringLiteral("loss tangent"), 32, 128);
  tane = PlaceEdit(GroupBox1, 160, 120, 137, 24);
  ConductivityButton = PlaceRadio(GroupBox1, QStringLiteral("Conductivity"), 32, 152);
  ConductivityButton->setChecked(true);
  sigma = PlaceEdit(GroupBox1, 160, 152, 137, 24);
  PlaceLabel(GroupBox1, QStringLiteral("S/m"), 304, 160);
  ResistivityButton = PlaceRadio(GroupBox1, QStringLiteral("Resistivity"), 32, 184);
  rho = PlaceEdit(GroupBox1, 160, 184, 137, 24);
  rho->setEnabled(false);
  PlaceLabel(GroupBox1, QStringLiteral("Ohm * cm"), 304, 192);

  GroupBox2 = PlaceGroupBox(this, QStringLiteral("Magnetic "), 16, 248, 385, 105);
  PlaceLabel(GroupBox2, QStringLiteral("µr"), 32, 32);
  mrel = PlaceEdit(GroupBox2, 160, 24, 137, 24);
  PlaceLabel(GroupBox2, QStringLiteral("loss tangent"), 32, 64);
  tanm = PlaceEdit(GroupBox2, 160, 56, 137, 24);

  btnOK = PlaceButton(this, QStringLiteral("OK"), 176, 364);
  btnOK->setDefault(true);
  Button2 = PlaceButton(this, QStringLiteral("Cancel"), 295, 364);
  ApplyDialogFonts(this);

  connect(btnOK, &QPushButton::clicked, this, &TDielectricDialog::btnOKClick);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  connect(ConductivityButton, &QRadioButton::clicked, this,
          &TDielectricDialog::ConductivityButtonClick);
  connect(ResistivityButton, &QRadioButton::clicked, this,
          &TDielectricDialog::ConductivityButtonClick);
  // Their focus-out goes through eventFilter, which keeps sigma and rho in step; the other fields
  // are read only on OK.
  sigma->installEventFilter(this);
  rho->installEventFilter(this);
  using D = model::TDielectric;
  fields_.Bind(thickness, &D::thickness);
  fields_.Bind(erel, &D::erel);
  fields_.Bind(mrel, &D::mrel);
  fields_.Bind(tane, &D::tane);
  fields_.Bind(tanm, &D::tanm);
  // Neither the name nor rho is bound: the name is text, and rho reaches the layer only as the
  // sigma it is converted into when its field is left.
  fields_.Bind(sigma, &D::sigma);
}

bool TDielectricDialog::eventFilter(QObject* watched, QEvent* event) {
  if (IsFieldLeave(event)) {
    if (watched == sigma) sigmaChange();
    if (watched == rho) rhoChange();
  }
  return QDialog::eventFilter(watched, event);
}

std::optional<model::TDielectric> TDielectricDialog::Edit(const model::TDielectric& dielectric) {
  initFromDielectric(dielectric);
  if (Prompts().ExecDialog(this) != QDialog::Accepted) return std::nullopt;
  return edited_;
}

void TDielectricDialog::initFromDielectric(const model::TDielectric& dielectric) {
  edited_ = dielectric;
  edited_->MetalsOnLevel.clear();  // the copy is no layer of the stack-up
  // Points at the value inside edited_; btnOKClick writes through it.
  theDielectric = &*edited_;
  const model::TDielectric* aDielectric = theDielectric;
  materialname->setText(QString::fromStdString(aDielectric->name));
  fields_.Load(*aDielectric);
  // The conductivity is shown with its resistivity, a lossless one as "INF".
  if (model::ExceedsInfLimit(aDielectric->sigma)) {
    sigma->setText(QStringLiteral("INF"));
    rho->setText(QStringLiteral("0"));
  } else if (aDielectric->sigma <= 1e-19) {
    sigma->setText(QStringLiteral("0"));
    rho->setText(QStringLiteral("INF"));
  } else {
    sigma->setText(GeneralText(aDielectric->sigma));
    // Resistivity in Ohm·cm is 100 / sigma in S/m: a sigma of 5 gives 20.
    rho->setText(GeneralText(100 / aDielectric->sigma));
  }
  materialname->setFocus();
}

void TDielectricDialog::ConductivityButtonClick() {
  sigma->setEnabled(ConductivityButton->isChecked());
  rho->setEnabled(ResistivityButton->isChecked());
}

void TDielectricDialog::sigmaChange() {
  // Checked before parsing, since ParseField would turn INF into 1e20 and give a tiny rho instead
  // of 0.
  if (IsInfText(sigma)) {
    rho->setText(QStringLiteral("0"));
    return;
  }
  try {
    const double s = ParseField(sigma);
    // The same 1e-19 limit as initFromDielectric, so a typed 0 shows rho as INF.
    rho->setText(s <= 1e-19 ? QStringLiteral("INF") : GeneralText(100 / s));
  } catch (const model::ECannotConvert&) {
    // Text that is no number leaves sigma as typed; OK then reports it, since sigma is bound.
    rho->setText(QStringLiteral("invalid"));
  }
}

void TDielectricDialog::rhoChange() {
  if (IsInfText(rho)) {
    sigma->setText(QStringLiteral("0"));
    return;
  }
  try {
    const double r = ParseField(rho);
    // A rho of 250 Ohm·cm gives a sigma of 100 / 250 = 0.4 S/m.
    sigma->setText(r < 1e-19 ? QStringLiteral("INF") : GeneralText(100 / r));
  } catch (const model::ECannotConvert&) {
    // Writing invalid into the bound sigma field makes OK refuse until it is corrected.
    sigma->setText(QStringLiteral("invalid"));
  }
}

void TDielectricDialog::btnOKClick() {
  if (!theDielectric) return;
  // Store may write some fields before it fails, so it fills a copy; the working copy changes only
  // when every field parsed.
  model::TDielectric typed = *theDielectric;
  if (const std::optional<QString> error = fields_.Store(typed)) {
    Prompts().Message(this, QStringLiteral("Property error: ") + *error);
    return;
  }
  *theDielectric = typed;
  theDielectric->name = TypedName(materialname->text());
  accept();
}

}  // namespace ui
