/*
 * Places the property dialogs' controls at absolute pixel positions and converts between their
 * text fields and numbers. Each Place helper creates a child of the given parent, so the parent
 * owns it and deletes it with itself. ApplyDialogFonts acts only on the children that exist when
 * it runs, so a dialog calls it after every control is placed. IsFieldLeave lets the dialogs'
 * event filters react when the user leaves a field.
 */
#include "ui/dialogs/dialog_layout.h"

#include <QDialog>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "model/str_util.h"

namespace ui {

namespace {

// Works on a copy and sets the size in pixels, not points.
QFont PixelFont(const QFont& base, int pixels) {
  QFont font(base);
  font.setPixelSize(pixels);
  return font;
}

}  // namespace

void SetupFixedDialog(QDialog* dialog, const QString& caption, int width, int height) {
  dialog->setWindowTitle(caption);
  dialog->setFixedSize(width, height);
  dialog->setModal(true);
  dialog->setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  dialog->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

void ApplyDialogFonts(QDialog* dialog) {
  const QFont controls = PixelFont(dialog->font(), 13);
  dialog->setFont(controls);
  for (QGroupBox* box : dialog->findChildren<QGroupBox*>()) {
    // Qt passes a widget's font down to its children, so after the box takes 11 pixels each widget
    // inside it is set back to the 13-pixel control font.
    box->setFont(PixelFont(controls, 11));
    box->setStyleSheet(QStringLiteral("QGroupBox::title { color: rgb(128, 0, 0); }"));
    for (QWidget* child : box->findChildren<QWidget*>()) child->setFont(controls);
  }
  // Captions were sized before their font was known.
  for (QLabel* label : dialog->findChildren<QLabel*>()) label->adjustSize();
  for (QRadioButton* radio : dialog->findChildren<QRadioButton*>()) radio->adjustSize();
}

QGroupBox* PlaceGroupBox(QWidget* parent, const QString& caption, int x, int y, int w, int h) {
  auto* box = new QGroupBox(caption, parent);
  box->setGeometry(x, y, w, h);
  return box;
}

QLabel* PlaceLabel(QWidget* parent, const QString& caption, int x, int y) {
  auto* label = new QLabel(caption, parent);
  label->move(x, y);
  label->adjustSize();
  return label;
}

QLineEdit* PlaceEdit(QWidget* parent, int x, int y, int w, int h) {
  auto* edit = new QLineEdit(parent);
  edit->setGeometry(x, y, w, h);
  // A text set by the program shows from its start; setText leaves the cursor at the end,
  // which scrolls a long value (and a disabled field can never be scrolled back).
  QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] {
    // While the user types, the field has focus and the cursor stays where it is.
    if (!edit->hasFocus()) edit->setCursorPosition(0);
  });
  return edit;
}

QRadioButton* PlaceRadio(QWidget* parent, const QString& caption, int x, int y) {
  auto* radio = new QRadioButton(caption, parent);
  radio->move(x, y);
  radio->adjustSize();
  return radio;
}

QPushButton* PlaceButton(QWidget* parent, const QString& caption, int x, int y) {
  auto* button = new QPushButton(caption, parent);
  button->setGeometry(x, y, 97, 39);
  return button;
}

double ParseField(const QLineEdit* edit) {
  return model::StrToFloatInf(edit->text().toStdString());
}

bool IsInfText(const QLineEdit* edit) {
  // Compared in upper case, so inf, Inf and INF all match.
  return edit->text().toUpper() == QStringLiteral("INF");
}

QString GeneralText(double value) {
  return QString::fromStdString(model::FloatToGeneral(value));
}

QString ConductivityFieldText(double sigma) {
  if (model::ExceedsInfLimit(sigma)) return QStringLiteral("INF");
  if (sigma == 0) return QStringLiteral("0");
  return QString::fromStdString(model::FloatToEng(sigma, 4, true));
}

QString RoundedText(double value) {
  // Six significant digits: 12.3456789 shows as 12.3457, and 0.0000001 as 1e-07.
  return QString::number(value, 'g', 6);
}

bool IsFieldLeave(QEvent* event) {
  if (event->type() != QEvent::FocusOut) return false;
  const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
  // Focus lost to another window or to a popup, such as the field's own context menu, is not a
  // leave; Tab or a click elsewhere in the dialog is.
  return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

}  // namespace ui
