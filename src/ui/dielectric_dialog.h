// Edits one dielectric layer: name, thickness, permittivity, losses, conductivity or resistivity.
#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace model {
class TDielectric;
}

namespace ui {

class TDielectricDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TDielectricDialog(QWidget* parent = nullptr);

  // Loads the controls from the layer; nullptr leaves the dialog as it is.
  void initFromDielectric(model::TDielectric* aDielectric);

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
  model::TDielectric* theDielectric = nullptr;
};

}  // namespace ui
