// The tests do not lie beside the tool: render loads this build's painter module by its path.
#include "cli/cli_render.h"

namespace {

const bool kPathSet = [] {
  cli::SetPngModulePath(STAKWISE_PNG_MODULE);
  return true;
}();

}  // namespace
