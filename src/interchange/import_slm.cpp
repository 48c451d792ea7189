#include "interchange/import_slm.h"

namespace interchange {

std::string ImportSlm(model::Tstak& stak, const model::TextLines& lines) {
  if (stak.DielectricCount() > 0) stak = model::Tstak();
  for (std::string_view line : lines) stak.ParseSLMString(line);
  std::string errors;
  stak.SetMomentumLayers(errors);
  return errors;
}

}  // namespace interchange
