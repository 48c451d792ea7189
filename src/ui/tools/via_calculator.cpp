/*
 * Asks for a via's physical length, cross-section and resistance, and on OK turns them into a
 * conductivity text left in Sigma for the caller to read once the dialog has closed. The
 * constructor lays out the fields and wires OK and Cancel to accept and reject, and both of those
 * end in done. showEvent empties every field except the length, and Sigma too, whenever the
 * program shows the dialog, so a caller fills vialength before showing it. Sigma stays empty after
 * Cancel, after incomplete input and after a failed calculation.
 */
#include "ui/tools/via_calculator.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "model/str_util.h"
#include "ui/dialogs/dialog_layout.h"
#include "ui/frame/user_prompts.h"

namespace ui {

namespace {

// A plain decimal number; "INF" is no length or resistance.
double ParseMeasure(const QLineEdit* edit) {
  // Infinity text is refused here by throwing with the field's own text, which done catches and
  // shows in the error prompt.
  if (IsInfText(edit)) throw model::ECannotConvert(edit->text().toStdString());
  return ParseField(edit);
}

// Conductivity in S/m of a block of length L, cross-section X x Y (um) and resistance R (Ohm).
double ViaConductivity(double L, double X, double Y, double R) {
  // Micrometres become metres before the product is taken. For example, L = 100, X = Y = 10 and R
  // = 0.01 give a denominator of 0.01 × 1e-5 × 1e-5 = 1e-12 and sigma = 1e-4 / 1e-12 = 1e8 S/m.
  const double denominator = R * (X * 1e-6) * (Y * 1e-6);
  // Only an exact zero is caught here; a product that underflows to zero also lands here.
  if (denominator == 0) throw std::domain_error("Division by zero");
  const double sigma = (L * 1e-6) / denominator;
  // std::isfinite is false for both infinity and NaN, so either result is reported as overflow.
  if (!std::isfinite(sigma)) throw std::overflow_error("Floating point overflow");
  return sigma;
}

}  // namespace

TViaCalculator::TViaCalculator(QWidget* parent) : QDialog(parent) {
  SetupFixedDialog(this, QStringLiteral("Via Calculator"), 397, 209);
  PlaceLabel(this, QStringLiteral("Physical length of the via"), 32, 37);
  vialength = PlaceEdit(this, 208, 29, 137, 24);
  vialength->setToolTip(
      QStringLiteral("If this value was filled in automatically, check if this the effective "
                     "vial length!"));
  PlaceLabel(this, QStringLiteral("um"), 351, 37);
  PlaceLabel(this, QStringLiteral("Size of a single via"), 32, 64);
  sizex = PlaceEdit(this, 208, 59, 57, 24);
  PlaceLabel(this, QStringLiteral("x"), 271, 64);
  sizey = PlaceEdit(this, 288, 59, 57, 24);
  PlaceLabel(this, QStringLiteral("um"), 351, 64);
  PlaceLabel(this, QStringLiteral("Resistance of a single via"), 32, 96);
  resistance = PlaceEdit(this, 208, 89, 137, 24);
  PlaceLabel(this, QStringLiteral("Ohm"), 351, 96);
  btnOK = PlaceButton(this, QStringLiteral("OK"), 137, 146);
  // As the default button, OK is the one that Enter presses, so Enter runs the calculation in
  // done.
  btnOK->setDefault(true);
  Button2 = PlaceButton(this, QStringLiteral("Cancel"), 248, 146);
  ApplyDialogFonts(this);

  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

// A spontaneous show comes from the window system, for example when the window is restored, and it
// keeps what the user typed. Only a show requested by the program starts the dialog afresh.
void TViaCalculator::showEvent(QShowEvent* event) {
  // The via length stays as the via dialog prefilled it.
  if (!event->spontaneous()) {
    resistance->clear();
    sizex->clear();
    sizey->clear();
    Sigma.clear();
  }
  QDialog::showEvent(event);
}

void TViaCalculator::done(int result) {
  if (result == QDialog::Accepted) {
    // Sigma is cleared first, so an empty field or a failure never leaves the result of an earlier
    // run behind.
    Sigma.clear();
    const QLineEdit* fields[4] = {vialength, sizex, sizey, resistance};
    bool complete = true;
    // If any field is empty, nothing is computed and the dialog closes with Sigma empty and no
    // message.
    for (const QLineEdit* field : fields) complete = complete && !field->text().isEmpty();
    if (complete) {
      try {
        const double sigma = ViaConductivity(ParseMeasure(vialength), ParseMeasure(sizex),
                                             ParseMeasure(sizey), ParseMeasure(resistance));
        Sigma = QString::fromStdString(model::FloatToEng(sigma, 4, true));
      } catch (const std::exception& e) {
        // The dialog still closes after the message, because QDialog::done below runs on every
        // path.
        Prompts().Error(this, QStringLiteral("Calculation failed: ") + QString::fromUtf8(e.what()));
        Sigma.clear();
      }
    }
  }
  QDialog::done(result);
}

}  // namespace ui
