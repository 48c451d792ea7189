// Feeds arbitrary bytes through decoding and the Sonnet import, then everything that uses a
// read stack-up. ImportError is the import's answer to a malformed project, not a fault;
// what was read up to it stays in the stack-up, so that part goes on as well.
#include "fuzz_consumers.h"
#include "interchange/import_error.h"
#include "interchange/import_son.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  model::TextEncoding encoding;
  model::TextLines lines = fuzz::Lines(fuzz::Bytes(data, size), encoding);
  model::Tstak stak;
  try {
    interchange::ImportSon(stak, lines, "/fuzz/input.son");
  } catch (const interchange::ImportError&) {
  }
  fuzz::ConsumeStak(stak, model::TextEncoding::Windows1252);
  return 0;
}
