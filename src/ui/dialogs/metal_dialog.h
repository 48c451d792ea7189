// Edits one metal of a stack-up: layer mappings, level, material, conductivity or sheet
// resistance, metal model, fill type and colour index.
#pragma once

#include <QDialog>
#include <QString>
#include <optional>

#include "model/stak.h"
#include "ui/dialogs/field_edits.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace ui {

class MappingPositionBox;
class TPatternSwatch;

class TMetalDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TMetalDialog(QWidget* parent = nullptr);

  // Shows the dialog on a copy of the metal; the edited copy on OK, nothing on Cancel.
  std::optional<model::TMetal> Edit(const model::TMetal& metal, const model::Tstak& stak);

  // Loads the controls and the working copy from the metal and the level list from the
  // stack-up.
  void initValues(const model::TMetal& metal, const model::Tstak& stak);
  // The working copy: the metal as loaded, with what OK stored.
  const model::TMetal& Edited() const { return *edited_; }

  void sigmaChange();
  void resistanceChange();
  void ConductivityButtonClick();
  void MetalModelChange();
  void LayerNameExit();
  void ColorButtonClick();
  void btnOKClick();

  // Controls, public so tests and the screenshot script can drive them.
  QGroupBox* GroupBox1;
  QGroupBox* GroupBox2;
  MappingPositionBox* GroupBox3;
  QComboBox* LayerChoiceBox;  // these three belong to GroupBox3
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
  std::optional<model::TMetal> edited_;
  FieldEdits<model::TMetal> fields_{model::MetalFields()};
  model::TMetal* theMetal = nullptr;  // the working copy, once loaded
  double rdc_ = 0;  // the Rdc being edited: when set, the resistance field is that value
};

}  // namespace ui
