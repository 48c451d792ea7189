/*
 * Builds the About dialog from absolutely placed labels and two buttons, and fills in the version
 * and build date each time it is shown. Both the update button and the underlined comments label
 * run one action given through setUpdateAction, and each show decides from that action whether the
 * two are visible. The label is made clickable by filtering its mouse release events.
 * setUpdateAction must be called before the dialog is shown, or both stay hidden.
 */
#include "ui/help/about_box.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QPushButton>

#include "ui/frame/icons.h"

namespace ui {

QString ProjectPageUrl() {
  // STAKWISE_PROJECT_URL has to be defined by the build as a string literal, since QStringLiteral
  // accepts only a literal.
  return QStringLiteral(STAKWISE_PROJECT_URL);
}

QString BuildDate() {
  return QStringLiteral(STAKWISE_BUILD_DATE);
}

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("About"));
  // No layout manages the children, so this size must hold every geometry below; the OK button
  // ends at x 316 and y 220.
  setFixedSize(332, 239);
  auto* icon = new QLabel(this);
  icon->setPixmap(AppIcon().pixmap(48, 48));
  icon->setGeometry(16, 16, 48, 48);
  ProductName = new QLabel(QStringLiteral("Stakwise"), this);
  QFont big = font();
  big.setPixelSize(24);
  big.setBold(true);
  ProductName->setFont(big);
  ProductName->setGeometry(80, 20, 230, 32);
  Version = new QLabel(this);
  Version->setGeometry(80, 60, 230, 20);
  Copyright = new QLabel(
      QStringLiteral("Made by the Stakwise developers.\nLayer stack-ups for planar EM simulation."),
      this);
  Copyright->setGeometry(16, 92, 300, 40);
  Comments = new QLabel(QStringLiteral("Comments and questions are welcome"), this);
  Comments->setGeometry(16, 140, 300, 20);
  Comments->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
  Comments->setCursor(Qt::PointingHandCursor);
  Comments->installEventFilter(this);
  License = new QLabel(QStringLiteral("Licence GPL-3.0-or-later"), this);
  License->setGeometry(16, 164, 300, 20);
  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setGeometry(232, 190, 84, 30);
  OKButton->setDefault(true);
  UpdateButton = new QPushButton(QStringLiteral("Check for Update"), this);
  UpdateButton->setGeometry(96, 190, 128, 30);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
  // The action runs before the dialog closes; with no action set, the button only closes it.
  connect(UpdateButton, &QPushButton::clicked, this, [this] {
    if (updateAction_) updateAction_->trigger();
    accept();
  });
}

void TAboutBox::setUpdateAction(QAction* action) {
  updateAction_ = action;
  // The action must not be null. The button copies its caption with the mnemonic marker removed,
  // so "&Check for Update" becomes "Check for Update".
  UpdateButton->setText(action->text().remove(QLatin1Char('&')));
}

bool TAboutBox::HasProjectPage() const {
  // The action's visibility stands for whether a project page exists; an unset action counts as
  // none.
  return updateAction_ && updateAction_->isVisible();
}

void TAboutBox::showEvent(QShowEvent* event) {
  // STAKWISE_VERSION is joined to the surrounding literals at compile time, so it also has to be a
  // string literal macro.
  Version->setText(QStringLiteral("Version " STAKWISE_VERSION ", built ") + BuildDate());
  // Without a project page the button and the link would do nothing: neither is offered.
  const bool page = HasProjectPage();
  UpdateButton->setVisible(page);
  Comments->setVisible(page);
  QDialog::showEvent(event);
}

void TAboutBox::CommentsClick() {
  if (HasProjectPage()) updateAction_->trigger();
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
  // The release is consumed by returning true, so a click on the label only triggers the action.
  if (watched == Comments && event->type() == QEvent::MouseButtonRelease) {
    CommentsClick();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace ui
