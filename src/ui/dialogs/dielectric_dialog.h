// Edits one dielectric layer: name, thickness, permittivity, losses, conductivity or resistivity.
#pragma once

#include <QDialog>
#include <optional>

#include "model/stak.h"
#include "ui/dialogs/field_edits.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ui {

class TDielectricDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TDielectricDialog(QWidget* parent = nullptr);

  // Shows the dialog on a copy of the layer; the edited copy on OK, nothing on Cancel.
  std::optional<model::TDielectric> Edit(const model::TDielectric& dielectric);

  // Loads the controls and the working copy from the layer.
  void initFromDielectric(const model::TDielectric& dielectric);
  // The working copy: the layer as loaded, with what OK stored.
  const model::TDielectric& Edited() const { return *edited_; }

  // Leaving the conductivity or resistivity field brings the other one in step.
  void sigmaChange();
  void rhoChange();
  void ConductivityButtonClick();
  // Writes the values into the layer and accepts, or reports the first bad number.
  void btnOKClick();

  // Controls, public so the document window's tests and the screenshot script can drive them.
  QGroupBox* GroupBox1;
  QGroupBox* GroupBox2;
  QLineEdit* materialname;
  QLineEdit* thickness;
  QLineEdit* erel;
  QLineEdit* tane;
  QRadioButton* ConductivityButton;
  QLineEdit* sigma;
  QRadioButton* ResistivityButton;
  QLineEdit* rho;
  QLineEdit* mrel;
  QLineEdit* tanm;
  QPushButton* btnOK;
  QPushButton* Button2;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::optional<model::TDielectric> edited_;
  FieldEdits<model::TDielectric> fields_{model::DielectricFields()};
  model::TDielectric* theDielectric = nullptr;  // the working copy, once loaded
};

}  // namespace ui
