// Helpers that place the property dialogs' controls at fixed pixel positions, as designed.
#pragma once

#include <QString>

class QDialog;
class QEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace ui {

// Fixed border, given client size, centred on the screen when shown.
void SetupFixedDialog(QDialog* dialog, const QString& caption, int width, int height);
// Group captions maroon at 11 pixels, every other control at 13 pixels.
void ApplyDialogFonts(QDialog* dialog);

QGroupBox* PlaceGroupBox(QWidget* parent, const QString& caption, int x, int y, int w, int h);
QLabel* PlaceLabel(QWidget* parent, const QString& caption, int x, int y);
QLineEdit* PlaceEdit(QWidget* parent, int x, int y, int w, int h);
QRadioButton* PlaceRadio(QWidget* parent, const QString& caption, int x, int y);
QPushButton* PlaceButton(QWidget* parent, const QString& caption, int x, int y);

// A typed number: "INF" in any letter case is 1e20, empty text 0; throws model::ECannotConvert.
double ParseField(const QLineEdit* edit);
bool IsInfText(const QLineEdit* edit);
// The general number text of a value.
QString GeneralText(double value);
// A conductivity as the dialogs show it: "INF" for a lossless one, "0", else four digits.
QString ConductivityFieldText(double sigma);
// A derived value shown to 6 significant digits (a sheet resistance worked out of σ and t).
QString RoundedText(double value);
// A focus-out by the user's hand (not another window taking the focus): the field is left.
bool IsFieldLeave(QEvent* event);

}  // namespace ui
