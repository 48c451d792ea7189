// Feeds arbitrary bytes through decoding and the native reader, then everything that uses a
// read stack-up, and a few edits.
#include "fuzz_consumers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  model::TextEncoding encoding;
  model::TextLines lines = fuzz::Lines(fuzz::Bytes(data, size), encoding);
  model::Tstak stak;
  model::ReadStakText(stak, lines);
  fuzz::ConsumeStak(stak, encoding);
  if (stak.DielectricCount() > 0) stak.RemoveDielectric(0);
  stak.InsertDielectric(0, model::TDielectric::CreateFromScratch());
  return 0;
}
