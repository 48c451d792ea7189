// The About box: product name, the build's version and date, maker's notice and links.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QAction;

namespace ui {

class TAboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutBox(QWidget* parent = nullptr);

  QLabel* ProductName;
  QLabel* Version;
  QLabel* Copyright;
  QLabel* Comments;
  QLabel* License;
  QPushButton* OKButton;
  QPushButton* UpdateButton;

  // The second button and the comments link run this command (the frame's "Check for
  // Update", opening the project's page) and close; both are left out while it is hidden.
  void setUpdateAction(QAction* action);
  void CommentsClick();
  bool HasProjectPage() const;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QAction* updateAction_ = nullptr;
};

// The project's web page, a setting of the build (STAKWISE_PROJECT_URL); empty when none is
// configured.
QString ProjectPageUrl();
// The build's date, YYYY-MM-DD (SOURCE_DATE_EPOCH when set, for reproducible builds).
QString BuildDate();

}  // namespace ui
