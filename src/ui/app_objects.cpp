/*
 * Hands out one AppObjects, created on first use and then shared.
 */
#include "ui/app_objects.h"

namespace ui {

AppObjects& App() {
  static AppObjects objects;
  return objects;
}

}  // namespace ui
