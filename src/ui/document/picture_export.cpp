/*
 * Writes a drawing scene to an SVG or PNG file, chosen by the file's extension, and runs the save
 * dialog around it. ExportPicture asks for a path and adds the filter's extension through
 * PicturePath. It confirms before replacing a file named only by that added extension. It then
 * builds the scene for the format and hands it to WritePicture, which writes through a temporary
 * file; any exception is shown as an error.
 */
#include "ui/document/picture_export.h"

#include <QBuffer>
#include <QByteArray>
#include <QFileInfo>
#include <QImage>
#include <exception>

#include "drawing/svg_writer.h"
#include "model/text_file.h"
#include "scene_qt/scene_painter.h"
#include "ui/frame/user_prompts.h"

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
  if (IsPng(path) || path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) return path;
  // Example: "plan" with filter entry 2 becomes "plan.png", and with entry 1 or any other index it
  // becomes "plan.svg".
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
  // The PNG is encoded in memory first, so a failed encoding throws before anything on disk is
  // touched, and the file is written in one step.
  buffer.open(QIODevice::WriteOnly);
  if (image.isNull() || !image.save(&buffer, "PNG")) {
    throw model::FileError("Cannot write \"" + name + "\": the picture of " +
                           std::to_string(scene.width) + " x " + std::to_string(scene.height) +
                           " pixels could not be made");
  }
  model::WriteFileAtomically(name, std::string_view(bytes.constData(), bytes.size()));
}

QString WithoutSuffix(const QString& path) {
  const QString suffix = QFileInfo(path).suffix();
  // Example: "dir/board.stk" gives "dir/board", where the minus one also drops the dot; a name
  // with no suffix comes back unchanged.
  return suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
}

void ExportPicture(QWidget* parent, int& filterIndex, const QString& preset,
                   const std::function<drawing::Scene(bool png)>& scene) {
  auto choice = Prompts().SaveFile(parent, PictureFilter(), filterIndex, preset, QString());
  if (!choice) return;
  filterIndex = choice->filterIndex;
  const QString path = PicturePath(choice->path, choice->filterIndex);
  // The dialog checked the name as typed; ask again for the name with its extension added.
  if (path != choice->path && QFileInfo::exists(path) &&
      Prompts().YesNoCancel(parent,
                            QFileInfo(path).fileName() +
                                QStringLiteral(" already exists.\nDo you want to replace it?")) !=
          Answer::Yes) {
    return;
  }
  try {
    WritePicture(scene(IsPng(path)), path);
  } catch (const std::exception& e) {
    Prompts().Error(parent, QString::fromStdString(e.what()));
  }
}

}  // namespace ui
