/*
 * A fixed dialog that asks how a dielectric layer is to be split: equal halves, metalized part, or
 * a bottom thickness. Ask resets the choice to equal halves and enables or disables the metal
 * option before each showing. Choice reads the radio state and the raw field text into a
 * SplitChoice. Typing into the thickness field or focusing it selects the thickness choice,
 * through the textEdited connection and the event filter.
 */
#include "ui/dialogs/split_form.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "ui/dialogs/dialog_layout.h"
#include "ui/frame/user_prompts.h"

namespace ui {

TSplitForm::TSplitForm(QWidget* parent) : QDialog(parent) {
  SetupFixedDialog(this, QStringLiteral("Split dielectric layer"), 334, 213);
  PlaceLabel(this, QStringLiteral("How do you want to split?"), 16, 16);
  ButtonEqual = PlaceRadio(this, QStringLiteral("Split into 2 equal pieces"), 16, 44);
  ButtonMetal =
      PlaceRadio(this, QStringLiteral("Split into metalized and non metalized part"), 16, 72);
  ButtonValue = PlaceRadio(this, QStringLiteral("Bottom layer thickness"), 16, 100);
  SplitBottomValue = PlaceEdit(this, 200, 98, 89, 24);
  PlaceLabel(this, QStringLiteral("µm"), 296, 102);
  btnOK = PlaceButton(this, QStringLiteral("OK"), 112, 156);
  btnOK->setDefault(true);
  btnCancel = PlaceButton(this, QStringLiteral("Cancel"), 221, 156);
  ButtonEqual->setChecked(true);
  ApplyDialogFonts(this);

  // OK accepts at once; the typed thickness is not checked here.
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // A thickness typed (or a click into its field) picks the choice it belongs to.
  connect(SplitBottomValue, &QLineEdit::textEdited, ButtonValue,
          [this] { ButtonValue->setChecked(true); });
  // Lets eventFilter see the field's focus events.
  SplitBottomValue->installEventFilter(this);
}

bool TSplitForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == SplitBottomValue && event->type() == QEvent::FocusIn)
    ButtonValue->setChecked(true);
  // The focus event is not consumed, so the field still gets it.
  return QDialog::eventFilter(watched, event);
}

std::optional<model::SplitChoice> TSplitForm::Ask(bool metalSplitAllowed) {
  ButtonMetal->setEnabled(metalSplitAllowed);
  // Reset on every showing, whatever the last use chose.
  ButtonEqual->setChecked(true);
  if (Prompts().ExecDialog(this) != QDialog::Accepted) return std::nullopt;
  return Choice();
}

model::SplitChoice TSplitForm::Choice() const {
  // When neither ButtonMetal nor ButtonValue is checked, mode keeps SplitChoice's default.
  model::SplitChoice choice;
  if (ButtonMetal->isChecked()) {
    choice.mode = model::SplitMode::Metal;
  } else if (ButtonValue->isChecked()) {
    choice.mode = model::SplitMode::Value;
  }
  // The text is passed on unparsed and for every mode.
  choice.bottomValue = SplitBottomValue->text().toStdString();
  return choice;
}

}  // namespace ui
