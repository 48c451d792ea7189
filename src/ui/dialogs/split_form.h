// Asks how a dielectric layer is to be split; the split itself is model::SplitDielectric.
#pragma once

#include <QDialog>
#include <optional>

#include "model/split_merge.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ui {

class TSplitForm : public QDialog {
  Q_OBJECT

 public:
  explicit TSplitForm(QWidget* parent = nullptr);

  // Enables ButtonMetal as given, checks ButtonEqual and shows the dialog through
  // ui::Prompts().ExecDialog; the choice on OK, nullopt on Cancel.
  std::optional<model::SplitChoice> Ask(bool metalSplitAllowed);
  // The choice the controls show now.
  model::SplitChoice Choice() const;

  QRadioButton* ButtonEqual;
  QRadioButton* ButtonMetal;
  QRadioButton* ButtonValue;
  QLineEdit* SplitBottomValue;  // kept from one use to the next
  QPushButton* btnOK;
  QPushButton* btnCancel;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace ui
