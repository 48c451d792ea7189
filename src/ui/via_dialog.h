// Edits one via of a stack-up: layer mappings, the two levels it joins, material,
// conductivity (with the calculator), via type and colour index.
#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;

namespace model {
class TVia;
class Tstak;
}  // namespace model

namespace ui {

class TPatternSwatch;

class TViaDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TViaDialog(QWidget* parent = nullptr);

  // Loads the controls from the via and the level lists from the stack-up (whose derived data
  // must be current); nullptr via leaves the dialog as it is.
  void initValues(model::TVia* aVia, model::Tstak* aStak);
  // Writes the two chosen levels into the via.
  void evaluateLayers();

  void btnOKClick();
  void btnSolidClick();
  void btnArrayClick();
  void btnWallthicknessClick();
  void LayerChoiceBoxChange();
  void LayerNameExit();
  // The calculator button inside the conductivity field; opens ui::App().ViaCalculator.
  void SigmaRightButtonClick();
  void ColorButtonClick();

  // Controls, public so tests and the screenshot script can drive them.
  QGroupBox* GroupBox1;
  QGroupBox* GroupBox3;
  QComboBox* LayerChoiceBox;
  QLineEdit* LayerName;
  QComboBox* LayerBox;
  QComboBox* LayerToBox;
  QLineEdit* materialname;
  TPatternSwatch* Pattern;
  QSpinBox* ColorButton;
  QLineEdit* Sigma;
  QToolButton* SigmaRightButton;
  QRadioButton* btnSolid;
  QRadioButton* btnArray;
  QLineEdit* Fillfactor;
  QLabel* LabelPercent;
  QRadioButton* btnWallthickness;
  QLineEdit* thickness;
  QLabel* LabelUm;
  QLabel* LabelCR;
  QLineEdit* CurrentRatio;
  QPushButton* btnOK;
  QPushButton* Button2;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString& SelectedMapping();
  void ShowTypeFields();

  model::TVia* theVia = nullptr;
  model::Tstak* theStak = nullptr;
  QString CadenceLayer;
  QString GDSLayer;
  QString DXFLayer;
};

}  // namespace ui
