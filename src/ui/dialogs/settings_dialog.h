// Preferences: cross-section display, metal-loss display, icon size, Sonnet box and cells.
// The one instance holds the preferences while the program runs.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QPushButton;

namespace ui {

class TSettingsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TSettingsDialog(QWidget* parent = nullptr);

  // Creation values; the frame reads the stored preferences over them.
  double MinDisplayHeight = 0;
  double MaxDisplayHeight = 0;
  int DisplayMode = 0;
  bool LargeIcons = false;

  QTabWidget* PageControl1;
  QRadioButton* RadioFixed;
  QRadioButton* RadioProportional;
  QRadioButton* RadioSemi;
  QLineEdit* EditMinHeight;
  QLineEdit* EditMaxHeight;
  QComboBox* MetalLossBox;
  QCheckBox* LargeIconsCheckbox;
  QLineEdit* EditCellsizeX;
  QLineEdit* EditCellsizeY;
  QLineEdit* EditNumCellsX;
  QLineEdit* EditNumCellsY;
  QPushButton* btnOK;
  QPushButton* Button2;

  // The metal-loss choice and the box settings live in the controls.
  int MetalLoss() const;
  void setMetalLoss(int index);
  QString CellSizeX() const;
  QString CellSizeY() const;
  QString NumCellsX() const;
  QString NumCellsY() const;

  void FormShow();
  // True when every limit and cell size converts; else reports the failure.
  bool FormCloseQuery();
  void btnOKClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
};

}  // namespace ui
