// Feeds arbitrary bytes through decoding, the native reader, the writer and the table texts.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/stak_file.h"
#include "model/stak_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  model::TextEncoding encoding;
  model::TextLines lines = model::TextLines::FromText(model::DecodeText(bytes, encoding));
  model::Tstak stak;
  model::ReadStakText(stak, lines);
  stak.SetDependencies();
  model::DielectricTableText(stak);
  model::MetalTableText(stak);
  model::ViaTableText(stak);
  model::TextLines rebuilt = model::BuildStakText(stak);
  model::TextEncoding used;
  model::EncodeText(rebuilt.Joined(), encoding, used);
  if (stak.DielectricCount() > 0) stak.RemoveDielectric(0);
  stak.InsertDielectric(0, model::TDielectric::CreateFromScratch());
  return 0;
}
