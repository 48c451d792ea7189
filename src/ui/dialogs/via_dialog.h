// Edits one via of a stack-up: layer mappings, the two levels it joins, material,
// conductivity (with the calculator), via type and colour index.
#pragma once

#include <QDialog>
#include <QString>
#include <optional>
#include <string>

#include "model/stak.h"
#include "ui/dialogs/field_edits.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;

namespace ui {

class TViaCalculator;

class MappingPositionBox;
class TPatternSwatch;

class TViaDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TViaDialog(QWidget* parent = nullptr);

  // Shows the dialog on a copy of the via; the edited copy on OK, nothing on Cancel.
  std::optional<model::TVia> Edit(const model::TVia& via, const model::Tstak& stak);

  // Loads the controls and the working copy from the via and the level lists from the
  // stack-up (whose derived data must be current; it must outlive the dialog's use).
  void initValues(const model::TVia& via, const model::Tstak& stak);
  // The working copy: the via as loaded, with what OK stored.
  const model::TVia& Edited() const { return *edited_; }
  // Writes the two chosen levels into the working copy.
  void evaluateLayers();
  // The level texts the two lists show now.
  std::string ChosenFromLevel() const;
  std::string ChosenToLevel() const;

  void btnOKClick();
  void btnSolidClick();
  void btnArrayClick();
  void btnWallthicknessClick();
  void LayerNameExit();
  // The calculator the button inside the conductivity field opens (none: the button does nothing).
  void SetCalculator(TViaCalculator* calculator) { calculator_ = calculator; }
  // The calculator button inside the conductivity field.
  void SigmaRightButtonClick();
  void ColorButtonClick();

  // Controls, public so tests and the screenshot script can drive them.
  QGroupBox* GroupBox1;
  MappingPositionBox* GroupBox3;
  QComboBox* LayerChoiceBox;  // these four belong to GroupBox3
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

 private:
  TViaCalculator* calculator_ = nullptr;
  void ShowTypeFields();

  std::optional<model::TVia> edited_;
  FieldEdits<model::TVia> fields_{model::ViaFields()};
  model::TVia* theVia = nullptr;  // the working copy, once loaded
  const model::Tstak* theStak = nullptr;
};

}  // namespace ui
