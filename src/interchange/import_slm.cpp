#include "interchange/import_slm.h"

#include "interchange/slm_parser.h"

namespace interchange {

std::string ImportSlm(model::Tstak& stak, const model::TextLines& lines) {
  if (stak.DielectricCount() > 0) stak = model::Tstak();
  for (std::string_view line : lines) ParseSLMString(stak, line);
  std::string errors;
  SetMomentumLayers(stak, errors);
  return errors;
}

}  // namespace interchange
