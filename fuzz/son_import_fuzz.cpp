// Feeds arbitrary bytes through the Sonnet import, then everything that uses a read stack-up.
// The bytes are read as the CLI reads a project: in place when they are plain ASCII (so reads
// past the end are caught), else decoded first; and as the editor does, from decoded lines.
// ImportError is the import's answer to a malformed project, not a fault; what was read up to
// it stays in the stack-up, so that part goes on as well.
#include "fuzz_consumers.h"
#include "interchange/import_error.h"
#include "interchange/import_son.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes = fuzz::Bytes(data, size);
  model::TextEncoding encoding;
  model::Tstak stak;
  try {
    if (model::IsPlainAscii(bytes)) {
      interchange::ImportSon(stak, bytes, "/fuzz/input.son");
    } else {
      interchange::ImportSon(stak, std::string_view(model::DecodeText(bytes, encoding)),
                             "/fuzz/input.son");
    }
  } catch (const interchange::ImportError&) {
  }
  model::Tstak fromLines;
  try {
    interchange::ImportSon(fromLines, fuzz::Lines(bytes, encoding), "/fuzz/input.son");
  } catch (const interchange::ImportError&) {
  }
  fuzz::ConsumeStak(stak, model::TextEncoding::Windows1252);
  return 0;
}
