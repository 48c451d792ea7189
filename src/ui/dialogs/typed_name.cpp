/*
 * Converts typed QString text to std::string for the file, replacing double quotes with
 * underscores; TypedName also passes the result through model::SpacesToUnderscores.
 */
#include "ui/dialogs/typed_name.h"

#include <algorithm>

#include "model/str_util.h"

namespace ui {

std::string TypedMapping(const QString& text) {
  std::string result = text.toStdString();
  std::replace(result.begin(), result.end(), '"', '_');
  return result;
}

std::string TypedName(const QString& text) {
  return model::SpacesToUnderscores(TypedMapping(text));
}

}  // namespace ui
