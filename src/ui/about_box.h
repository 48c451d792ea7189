// The About box: product name, release date, maker's notice and links.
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
  QLabel* License;  // the version and the licence
  QPushButton* OKButton;
  QPushButton* UpdateButton;

  // The second button runs this command (the frame's "Check for Update") and then closes.
  void setUpdateAction(QAction* action);
  void CommentsClick();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QAction* updateAction_ = nullptr;
};

// The three web addresses, settings of the build.
QString UserGuideUrl();
QString ProductPageUrl();
QString HomePageUrl();

}  // namespace ui
