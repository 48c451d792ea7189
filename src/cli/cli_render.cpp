/*
 * Renders a stack-up's cross-section to an SVG or PNG file. RenderUsageProblem checks the output
 * extension and the --min/--max texts before any drawing; RenderStackup then stores the display
 * mode and limits on the stack-up, lays out the scene, turns it into SVG text or PNG bytes, and
 * writes the file atomically. PNG bytes come from a painter module loaded at run time:
 * PngModulePath picks its location from the override set by SetPngModulePath, or from the
 * executable's folder. LoadPngModule keeps each opened library in a process-wide map and refuses a
 * module whose version, scene size or encoder does not match.
 */
#include "cli/cli_render.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "cli/platform.h"
#include "cli/png_module.h"
#include "drawing/cross_section.h"
#include "drawing/svg_writer.h"
#include "model/str_util.h"
#include "model/text_file.h"

namespace cli {

namespace {

// The cast to unsigned char keeps std::tolower defined for bytes above 127, such as UTF-8
// sequences.
std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Compares case-insensitively, so `suffix` must be lowercase: "Plot.PNG" matches ".png".
bool EndsWith(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         Lower(std::string_view(text).substr(text.size() - suffix.size())) == suffix;
}

// Any other text, "semi" included, gives the semi-proportional mode.
int DisplayMode(const std::string& mode) {
  const std::string m = Lower(mode);
  if (m == "fixed") return drawing::kFixedMode;
  if (m == "proportional") return drawing::kProportionalMode;
  return drawing::kSemiProportionalMode;
}

// Function-local static shared by SetPngModulePath and PngModulePath; empty means the default
// location.
std::string& ModulePath() {
  static std::string path;
  return path;
}

// The painter module, loaded once per path and kept for the life of the process.
const PngModule& LoadPngModule(const std::string& output) {
  static std::map<std::string, std::unique_ptr<SharedLibrary>> loaded;
  const std::string path = PngModulePath();
  // operator[] inserts an empty slot for a new path; a library that failed to load is kept too, so
  // later calls repeat its error without trying again.
  auto& slot = loaded[path];
  if (!slot) slot = std::make_unique<SharedLibrary>(path);
  const SharedLibrary& library = *slot;
  // Always throws; the declared return type only lets the calls below sit in return statements.
  const auto fail = [&](const std::string& why) -> const PngModule& {
    throw std::runtime_error("Cannot render \"" + output + "\": PNG output needs the painter " +
                             ModuleFileName(kPngModuleName) +
                             " beside stakwise-cli, which comes with the editor's Linux and "
                             "desktop builds; SVG works without it (" +
                             why + ")");
  };
  if (!library.loaded()) return fail(library.error());
  const auto entry = reinterpret_cast<PngModuleEntry>(library.Symbol(kPngModuleEntry));
  if (entry == nullptr) return fail(path + " has no " + kPngModuleEntry);
  const PngModule* module = entry();
  // A different version or Scene size means the module was built with another layout, so it is
  // never called.
  if (module == nullptr || module->version != kPngModuleVersion ||
      module->sceneSize != sizeof(drawing::Scene) || module->encode == nullptr) {
    return fail(path + " belongs to another build");
  }
  return *module;
}

std::string PngBytes(const drawing::Scene& scene, const std::string& output) {
  const PngModule& module = LoadPngModule(output);
  std::string png, error;
  if (!module.encode(scene, png, error)) {
    throw std::runtime_error("Cannot render \"" + output + "\": " + error);
  }
  return png;
}

}  // namespace

void SetPngModulePath(std::string path) {
  ModulePath() = std::move(path);
}

std::string PngModulePath() {
  if (!ModulePath().empty()) return ModulePath();
  const std::string folder = ExecutableFolder();
  const std::string name = ModuleFileName(kPngModuleName);
  // Without a known folder the bare file name is left to the system's library search.
  if (folder.empty()) return name;
  // Beside the tool in a build tree; an installed tool in bin/ finds it in the library folder.
  const std::string beside = folder + "/" + name;
  const std::string installed = folder + "/../" STAKWISE_MODULE_DIR "/" + name;
  auto exists = [](const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(std::u8string(path.begin(), path.end()), ec);
  };
  // The installed location wins only when nothing lies beside the tool and it exists; otherwise
  // the beside path is returned even when missing, so the load error names it.
  if (!exists(beside) && exists(installed)) {
    return installed;
  }
  return beside;
}

std::string RenderUsageProblem(const std::string& output, const RenderOptions& options) {
  if (!EndsWith(output, ".svg") && !EndsWith(output, ".png")) {
    return "Cannot render \"" + output + "\": the picture must be .svg or .png";
  }
  for (const std::string* limit : {&options.min, &options.max}) {
    try {
      // Only the parse matters here; the value is read again in RenderStackup.
      model::StrToFloatInf(*limit);
    } catch (const model::ECannotConvert& e) {
      return std::string(limit == &options.min ? "--min" : "--max") + ": " + e.what();
    }
  }
  return {};
}

void RenderStackup(model::Tstak& stak, const std::string& output, const RenderOptions& options) {
  // The mode and limits go on the stack-up before SetDependencies and DrawStackup, which read
  // DisplayMode and the display limits from it.
  drawing::SetDisplaySettings(stak, DisplayMode(options.mode), model::StrToFloatInf(options.min),
                              model::StrToFloatInf(options.max));
  stak.SetDependencies();
  drawing::DrawOptions draw;
  draw.width = options.width;
  draw.height = options.height;
  // Anything but "conductivity", in any case, shows resistance.
  draw.metalLoss = Lower(options.metalLoss) == "conductivity" ? drawing::kShowConductivity
                                                              : drawing::kShowResistance;
  const drawing::Scene scene = drawing::DrawStackup(stak, draw);
  // Only a .png output loads the painter module; SVG needs none.
  const std::string bytes =
      EndsWith(output, ".png") ? PngBytes(scene, output) : drawing::SceneToSvg(scene);
  model::WriteFileAtomically(output, bytes);
}

}  // namespace cli
