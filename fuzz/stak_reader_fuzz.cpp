// Feeds arbitrary bytes through decoding and the native reader, then everything that uses a
// read stack-up, the checks and a few edits. Reading with notes must read exactly the same.
#include "fuzz_consumers.h"
#include "model/stak_diff.h"
#include "model/stak_read_notes.h"
#include "model/validate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  model::TextEncoding encoding;
  model::TextLines lines = fuzz::Lines(fuzz::Bytes(data, size), encoding);
  model::Tstak stak;
  model::LoadReport report;
  model::ReadStakText(stak, lines, report);
  std::vector<model::Finding> findings = model::ValidateStak(stak);
  model::AttachLines(findings, report.lines);
  model::Tstak plain;
  model::ReadStakText(plain, lines);
  model::CarriedFields native;
  if (!model::DiffStaks(stak, plain, native, native, 0).Equal()) __builtin_trap();
  fuzz::ConsumeStak(stak, encoding);
  if (stak.DielectricCount() > 0) stak.RemoveDielectric(0);
  stak.InsertDielectric(0, model::TDielectric::CreateFromScratch());
  return 0;
}
