// The loadable PNG painter: paints a Scene with QtGui on the offscreen platform and encodes it.
#include "cli/png_module.h"

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <exception>
#include <optional>

#include "scene_qt/scene_painter.h"

namespace {

bool Encode(const drawing::Scene& scene, std::string& png, std::string& error) {
  try {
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
      error = "no memory for a picture of " + std::to_string(scene.width) + " x " +
              std::to_string(scene.height) + " pixels";
      return false;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
      error = "PNG encoding failed";
      return false;
    }
    png.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    return true;
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "unexpected failure in the PNG painter";
  }
  return false;
}

constexpr cli::PngModule kModule = {cli::kPngModuleVersion, sizeof(drawing::Scene), &Encode};

}  // namespace

#if defined(_WIN32)
#define STAKWISE_EXPORT __declspec(dllexport)
#else
#define STAKWISE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" STAKWISE_EXPORT const cli::PngModule* stakwise_png_module() {
  return &kModule;
}
