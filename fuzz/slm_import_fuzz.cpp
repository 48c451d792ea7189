// Feeds arbitrary bytes through decoding and the substrate import, then everything that uses a
// read stack-up.
#include "fuzz_consumers.h"
#include "interchange/import_slm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  model::TextEncoding encoding;
  model::TextLines lines = fuzz::Lines(fuzz::Bytes(data, size), encoding);
  model::Tstak stak;
  interchange::ImportSlm(stak, lines);
  fuzz::ConsumeStak(stak, model::TextEncoding::Windows1252);
  return 0;
}
