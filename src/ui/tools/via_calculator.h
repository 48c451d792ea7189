// Computes a via's conductivity from its length, cross-section and measured resistance.
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace ui {

class TViaCalculator : public QDialog {
  Q_OBJECT

 public:
  explicit TViaCalculator(QWidget* parent = nullptr);

  // The last computed conductivity text ("5.0000E7"), empty when none.
  QString Sigma;

  // Closing with OK computes the result; the window closes in any case.
  void done(int result) override;

  QLineEdit* vialength;
  QLineEdit* sizex;
  QLineEdit* sizey;
  QLineEdit* resistance;
  QPushButton* btnOK;
  QPushButton* Button2;

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace ui
