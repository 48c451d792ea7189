/*
 * Builds a fixed-size two-tab preferences dialog by hand. Display mode, height limits and the icon
 * flag live in public fields: FormShow copies them into the controls on every showing, and
 * btnOKClick copies them back only after both limits convert. The metal-loss choice and the box
 * and cell values live only in the controls and are read through the accessors. Every close,
 * Cancel included, goes through done, which keeps the dialog open while a limit or cell size fails
 * to convert.
 */
#include "ui/dialogs/settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>

#include "drawing/cross_section.h"
#include "model/str_util.h"
#include "ui/frame/user_prompts.h"

namespace ui {

namespace {

// Style fragment shared by the group titles and the large-icons check box.
const QString kMaroon = QStringLiteral("color: rgb(128,0,0);");

// Places a group box at a fixed rectangle with an 11-pixel font and a maroon title.
QGroupBox* Group(QWidget* parent, const QString& caption, const QRect& rect) {
  auto* box = new QGroupBox(caption, parent);
  box->setGeometry(rect);
  box->setStyleSheet(QStringLiteral("QGroupBox { font-size: 11px; } QGroupBox::title { ") +
                     kMaroon + QStringLiteral(" }"));
  return box;
}

// Only the position is given, so adjustSize sizes the label to its text.
QLabel* Label(QWidget* parent, const QString& text, int x, int y) {
  auto* label = new QLabel(text, parent);
  label->move(x, y);
  label->adjustSize();
  return label;
}

QLineEdit* Edit(QWidget* parent, const QString& text, const QRect& rect, bool rightAligned) {
  auto* edit = new QLineEdit(text, parent);
  edit->setGeometry(rect);
  if (rightAligned) edit->setAlignment(Qt::AlignRight);
  return edit;
}

}  // namespace

TSettingsDialog::TSettingsDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Settings"));
  setFixedSize(697, 423);
  QFont f = font();
  f.setPixelSize(13);
  setFont(f);

  PageControl1 = new QTabWidget(this);
  PageControl1->setGeometry(9, 8, 680, 337);

  // The page has no parent yet; addTab makes the tab widget its parent.
  auto* display = new QWidget;
  PageControl1->addTab(display, QStringLiteral("Display Settings"));
  auto* group3 = Group(display, QStringLiteral("Cross section view "), QRect(16, 19, 385, 270));
  RadioFixed = new QRadioButton(QStringLiteral("Fixed layer height "), group3);
  RadioFixed->move(24, 32);
  RadioProportional = new QRadioButton(QStringLiteral("Proportional layer height "), group3);
  RadioProportional->move(24, 56);
  RadioSemi =
      new QRadioButton(QStringLiteral("Semi-proportional layer height with these limits:"), group3);
  RadioSemi->move(24, 80);
  // Sized after the captions are set, so each button fits its text.
  for (auto* radio : {RadioFixed, RadioProportional, RadioSemi}) radio->adjustSize();
  Label(group3, QStringLiteral("Display very thin layers as"), 56, 121);
  EditMinHeight = Edit(group3, QString(), QRect(232, 120, 129, 24), false);
  Label(group3, QStringLiteral("Display very thick layers as"), 56, 153);
  EditMaxHeight = Edit(group3, QString(), QRect(232, 150, 129, 24), false);
  Label(group3, QStringLiteral("Show metal loss property "), 24, 212);
  MetalLossBox = new QComboBox(group3);
  MetalLossBox->setGeometry(232, 210, 129, 24);
  MetalLossBox->addItems({QStringLiteral("Conductivity"), QStringLiteral("Resistance")});
  // No metal-loss choice is shown until setMetalLoss picks one.
  MetalLossBox->setCurrentIndex(-1);

  auto* group2 = Group(display, QStringLiteral("User Interface"), QRect(417, 19, 240, 270));
  LargeIconsCheckbox = new QCheckBox(QStringLiteral("Use large icons "), group2);
  LargeIconsCheckbox->move(24, 32);
  LargeIconsCheckbox->setStyleSheet(kMaroon);
  LargeIconsCheckbox->adjustSize();

  auto* son = new QWidget;
  PageControl1->addTab(son, QStringLiteral("Settings for *.son"));
  Label(son, QStringLiteral("These settings are only needed if you"), 369, 51);
  Label(son, QStringLiteral("want to export to *.son simulation models."), 369, 73);
  Label(son, QStringLiteral("They are not used for creating *.stak files."), 369, 95);
  auto* group1 = Group(son, QStringLiteral("Box and cell size "), QRect(16, 19, 289, 270));
  Label(group1, QStringLiteral("Cell size x"), 32, 32);
  EditCellsizeX = Edit(group1, QStringLiteral("1"), QRect(166, 29, 68, 24), true);
  Label(group1, QStringLiteral("µm"), 240, 32);
  Label(group1, QStringLiteral("Cell size y"), 32, 62);
  EditCellsizeY = Edit(group1, QStringLiteral("1"), QRect(166, 59, 68, 24), true);
  Label(group1, QStringLiteral("µm"), 240, 62);
  Label(group1, QStringLiteral("Number of cells x"), 32, 92);
  EditNumCellsX = Edit(group1, QStringLiteral("256"), QRect(166, 89, 68, 24), true);
  Label(group1, QStringLiteral("Number of cells y"), 32, 122);
  EditNumCellsY = Edit(group1, QStringLiteral("256"), QRect(166, 119, 68, 24), true);
  // One validator, owned by the dialog, serves both count fields; it accepts only digits, the
  // empty text included.
  auto* digitsOnly =
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
  EditNumCellsX->setValidator(digitsOnly);
  EditNumCellsY->setValidator(digitsOnly);

  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setGeometry(446, 366, 97, 39);
  // Enter in any field triggers OK.
  btnOK->setDefault(true);
  Button2 = new QPushButton(QStringLiteral("Cancel"), this);
  Button2->setGeometry(549, 366, 97, 39);
  connect(btnOK, &QPushButton::clicked, this, &TSettingsDialog::btnOKClick);
  // reject ends in done, so Cancel is held back by the same close check as OK.
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

int TSettingsDialog::MetalLoss() const {
  return MetalLossBox->currentIndex();
}
void TSettingsDialog::setMetalLoss(int index) {
  // An index outside -1..count-1 clears the choice; with the two items, 2 becomes -1.
  MetalLossBox->setCurrentIndex(index >= -1 && index < MetalLossBox->count() ? index : -1);
}
QString TSettingsDialog::CellSizeX() const {
  return EditCellsizeX->text();
}
QString TSettingsDialog::CellSizeY() const {
  return EditCellsizeY->text();
}
QString TSettingsDialog::NumCellsX() const {
  return EditNumCellsX->text();
}
QString TSettingsDialog::NumCellsY() const {
  return EditNumCellsY->text();
}

// FormShow runs before the base handler, so the controls show the current field values on every
// showing, not just the first.
void TSettingsDialog::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void TSettingsDialog::FormShow() {
  EditMinHeight->setText(QString::fromStdString(model::FloatToGeneral(MinDisplayHeight)));
  EditMaxHeight->setText(QString::fromStdString(model::FloatToGeneral(MaxDisplayHeight)));
  // Exclusive radio buttons cannot all be cleared while the group is exclusive.
  for (auto* radio : {RadioFixed, RadioProportional, RadioSemi}) radio->setAutoExclusive(false);
  // A DisplayMode matching none of the three modes leaves all three cleared.
  RadioFixed->setChecked(DisplayMode == drawing::kFixedMode);
  RadioProportional->setChecked(DisplayMode == drawing::kProportionalMode);
  RadioSemi->setChecked(DisplayMode == drawing::kSemiProportionalMode);
  // Exclusivity comes back only after the new state is set.
  for (auto* radio : {RadioFixed, RadioProportional, RadioSemi}) radio->setAutoExclusive(true);
  LargeIconsCheckbox->setChecked(LargeIcons);
}

// Only the text of the two limits and the two cell sizes is tried; the first field that throws
// ends the loop, and the cell counts are not tried.
bool TSettingsDialog::FormCloseQuery() {
  try {
    for (auto* edit : {EditMinHeight, EditMaxHeight, EditCellsizeX, EditCellsizeY}) {
      model::StrToFloatInf(edit->text().toStdString());
    }
  } catch (const model::ECannotConvert& e) {
    Prompts().Message(this, QStringLiteral("Property error: ") + QString::fromStdString(e.what()));
    return false;
  }
  return true;
}

void TSettingsDialog::btnOKClick() {
  // Both limits are converted before either is stored, so a failure leaves both fields as they
  // were.
  double minHeight, maxHeight;
  try {
    minHeight = model::StrToFloatInf(EditMinHeight->text().toStdString());
    maxHeight = model::StrToFloatInf(EditMaxHeight->text().toStdString());
  } catch (const model::ECannotConvert& e) {
    Prompts().Message(this, QStringLiteral("Property error: ") + QString::fromStdString(e.what()));
    return;
  }
  MinDisplayHeight = minHeight;
  MaxDisplayHeight = maxHeight;
  // With no radio button checked, DisplayMode keeps its old value.
  if (RadioFixed->isChecked()) DisplayMode = drawing::kFixedMode;
  if (RadioProportional->isChecked()) DisplayMode = drawing::kProportionalMode;
  if (RadioSemi->isChecked()) DisplayMode = drawing::kSemiProportionalMode;
  LargeIcons = LargeIconsCheckbox->isChecked();
  // done runs the close check again, over the cell sizes too.
  done(QDialog::Accepted);
}

void TSettingsDialog::done(int result) {
  // Every way of closing, the close box included, passes the close check.
  if (!FormCloseQuery()) return;
  QDialog::done(result);
}

}  // namespace ui
