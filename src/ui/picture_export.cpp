/*
 * Saves a drawing scene as an SVG or PNG file, chosen by the path's extension. PicturePath first
 * completes a bare path from the filter entry. SVG comes straight from the scene, while PNG is
 * rendered and encoded in memory, and the bytes then go whole to the atomic file writer.
 */
#include "ui/picture_export.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "drawing/svg_writer.h"
#include "model/text_file.h"
#include "ui/scene_painter.h"

namespace ui {

namespace {

bool IsPng(const QString& path) {
  return path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive);
}

}  // namespace

QString PictureFilter() {
  return QStringLiteral("SVG picture|*.svg|PNG picture|*.png");
}

QString PicturePath(const QString& path, int filterIndex) {
  // Case is ignored, so "cut.PNG" stays as it is; "cut" becomes "cut.png" for entry 2 and
  // "cut.svg" for any other index.
  if (IsPng(path) || path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) return path;
  return path + (filterIndex == 2 ? QStringLiteral(".png") : QStringLiteral(".svg"));
}

void WritePicture(const drawing::Scene& scene, const QString& path) {
  const std::string name = path.toStdString();
  if (!IsPng(path)) {
    model::WriteFileAtomically(name, drawing::SceneToSvg(scene));
    return;
  }
  const QImage image = RenderSceneImage(scene);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (image.isNull() || !image.save(&buffer, "PNG")) {
    throw model::FileError("Cannot write \"" + name + "\": the picture of " +
                           std::to_string(scene.width) + " x " + std::to_string(scene.height) +
                           " pixels could not be made");
  }
  model::WriteFileAtomically(name, std::string_view(bytes.constData(), bytes.size()));
}

}  // namespace ui
