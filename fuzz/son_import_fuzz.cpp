// Feeds arbitrary bytes through the Sonnet import, then everything that uses a read stack-up.
// The bytes are read as the CLI reads a project: in place when they are plain ASCII (so reads
// past the end are caught), else decoded first; and as the editor does, from decoded lines.
// ImportError is the import's answer to a malformed project, not a fault; what was read up to
// it stays in the stack-up, so that part goes on as well. Reading with notes must read exactly
// the same, and fail the same way.
#include "fuzz_consumers.h"
#include "interchange/import_error.h"
#include "interchange/import_son.h"

namespace {

// The error's text, empty when the import went through.
template <class Import>
std::string Outcome(Import&& import) {
  try {
    import();
  } catch (const interchange::ImportError& e) {
    return e.what();
  }
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes = fuzz::Bytes(data, size);
  model::TextEncoding encoding;
  const bool ascii = model::IsPlainAscii(bytes);
  const std::string decoded = ascii ? std::string() : model::DecodeText(bytes, encoding);
  const std::string_view text = ascii ? bytes : std::string_view(decoded);
  model::Tstak stak;
  model::LoadReport report;
  const std::string error =
      Outcome([&] { interchange::ImportSon(stak, text, "/fuzz/input.son", &report); });
  model::Tstak plain;
  if (Outcome([&] { interchange::ImportSon(plain, text, "/fuzz/input.son"); }) != error) {
    __builtin_trap();
  }
  if (fuzz::StackUpText(stak) != fuzz::StackUpText(plain)) __builtin_trap();
  if (!fuzz::LinesFitEntries(stak, report)) __builtin_trap();

  model::Tstak fromLines;
  Outcome(
      [&] { interchange::ImportSon(fromLines, fuzz::Lines(bytes, encoding), "/fuzz/input.son"); });
  fuzz::ConsumeStak(stak, model::TextEncoding::Windows1252);
  return 0;
}
