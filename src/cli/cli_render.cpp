#include "cli/cli_render.h"

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <cctype>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "drawing/cross_section.h"
#include "drawing/svg_writer.h"
#include "model/str_util.h"
#include "model/text_file.h"
#include "ui/scene_painter.h"

namespace cli {

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool EndsWith(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         Lower(std::string_view(text).substr(text.size() - suffix.size())) == suffix;
}

int DisplayMode(const std::string& mode) {
  const std::string m = Lower(mode);
  if (m == "fixed") return drawing::kFixedMode;
  if (m == "proportional") return drawing::kProportionalMode;
  return drawing::kSemiProportionalMode;
}

std::string PngBytes(const drawing::Scene& scene, const std::string& output) {
  // Text needs a GUI application: one lives while the picture is painted, on the offscreen
  // platform unless the caller chose another, so no display is needed.
  int argc = 1;
  char name[] = "stakwise-cli";
  char* argv[] = {name, nullptr};
  std::optional<QGuiApplication> application;
  if (QGuiApplication::instance() == nullptr) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    application.emplace(argc, argv);
  }
  const QImage image = ui::RenderSceneImage(scene);
  if (image.isNull()) {
    throw std::runtime_error("Cannot render \"" + output + "\": no memory for a picture of " +
                             std::to_string(scene.width) + " x " + std::to_string(scene.height) +
                             " pixels");
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) {
    throw std::runtime_error("Cannot render \"" + output + "\": PNG encoding failed");
  }
  return bytes.toStdString();
}

}  // namespace

std::string RenderUsageProblem(const std::string& output, const RenderOptions& options) {
  if (!EndsWith(output, ".svg") && !EndsWith(output, ".png")) {
    return "Cannot render \"" + output + "\": the picture must be .svg or .png";
  }
  for (const std::string* limit : {&options.min, &options.max}) {
    try {
      model::StrToFloatInf(*limit);
    } catch (const model::ECannotConvert& e) {
      return std::string(limit == &options.min ? "--min" : "--max") + ": " + e.what();
    }
  }
  return {};
}

void RenderStackup(model::Tstak& stak, const std::string& output, const RenderOptions& options) {
  drawing::SetDisplaySettings(stak, DisplayMode(options.mode), model::StrToFloatInf(options.min),
                              model::StrToFloatInf(options.max));
  stak.SetDependencies();
  drawing::DrawOptions draw;
  draw.width = options.width;
  draw.height = options.height;
  draw.metalLoss = Lower(options.metalLoss) == "conductivity" ? drawing::kShowConductivity
                                                              : drawing::kShowResistance;
  const drawing::Scene scene = drawing::DrawStackup(stak, draw);
  const std::string bytes =
      EndsWith(output, ".png") ? PngBytes(scene, output) : drawing::SceneToSvg(scene);
  model::WriteFileAtomically(output, bytes);
}

}  // namespace cli
