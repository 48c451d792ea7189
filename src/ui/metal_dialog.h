// Edits one metal of a stack-up: layer mappings, level, material, conductivity or sheet
// resistance, metal model, fill type and colour index.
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

namespace model {
class TMetal;
class Tstak;
}  // namespace model

namespace ui {

class TPatternSwatch;

class TMetalDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TMetalDialog(QWidget* parent = nullptr);

  // Loads the controls from the metal and the level list from the stack-up; nullptr metal
  // leaves the dialog as it is.
  void initValues(model::TMetal* aMetal, model::Tstak* aStak);

  void sigmaChange();
  void resistanceChange();
  void ConductivityButtonClick();
  void MetalModelChange();
  void LayerChoiceBoxChange();
  void LayerNameExit();
  void ColorButtonClick();
  void btnOKClick();

  // Controls, public so tests and the screenshot script can drive them.
  QGroupBox* GroupBox1;
  QGroupBox* GroupBox2;
  QGroupBox* GroupBox3;
  QComboBox* LayerChoiceBox;
  QLineEdit* LayerName;
  QComboBox* LayerBox;
  QLineEdit* materialname;
  TPatternSwatch* Pattern;
  QSpinBox* ColorButton;
  QLineEdit* thickness;
  QRadioButton* ConductivityButton;
  QLineEdit* sigma;
  QRadioButton* ResistanceButton;
  QLineEdit* resistance;
  QLabel* LabelCR;
  QLineEdit* CurrentRatio;
  QComboBox* MetalModel;
  QComboBox* Meshing;
  QPushButton* btnOK;
  QPushButton* Button2;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString& SelectedMapping();

  model::TMetal* theMetal = nullptr;
  QString CadenceLayer;
  QString GDSLayer;
  QString DXFLayer;
};

}  // namespace ui
