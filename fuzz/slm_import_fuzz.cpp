// Feeds arbitrary bytes through decoding and the substrate import, then everything that uses a
// read stack-up. Reading with notes must read exactly the same.
#include "fuzz_consumers.h"
#include "interchange/import_slm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  model::TextEncoding encoding;
  model::TextLines lines = fuzz::Lines(fuzz::Bytes(data, size), encoding);
  model::Tstak stak;
  model::LoadReport report;
  const std::string message = interchange::ImportSlm(stak, lines, &report);
  model::Tstak plain;
  if (interchange::ImportSlm(plain, lines) != message) __builtin_trap();
  if (fuzz::StackUpText(stak) != fuzz::StackUpText(plain)) __builtin_trap();
  if (!fuzz::LinesFitEntries(stak, report)) __builtin_trap();
  fuzz::ConsumeStak(stak, model::TextEncoding::Windows1252);
  return 0;
}
