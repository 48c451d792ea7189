#include "ui/frame/app_objects.h"

#include <QApplication>
#include <QLocale>

#include "ui/frame/icons.h"

namespace ui {

void SetApplicationIdentity() {
  QApplication::setApplicationName(QStringLiteral("Stakwise"));
  // No display name: the window system would add it to every title, and the frame's title
  // already starts with the name ("Stakwise - [file]" would end in a second "Stakwise").
  QApplication::setWindowIcon(AppIcon());
  // Number texts use a point whatever the user's locale.
  QLocale::setDefault(QLocale::c());
}

}  // namespace ui
