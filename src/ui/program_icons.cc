/*
 * Finds the picture of a program by its machine path and remembers it per path in icons_. The icon
 * inside the program file comes first. Failing that, the application icons give the icon named for
 * the program's host path, as a file path or a theme name. Otherwise the icon is null.
 */
#include "ui/program_icons.h"

#include <QImage>
#include <QPixmap>

#include "tools/program_icon.h"

namespace zefo::ui {

constexpr size_t kMaxRemembered = 4096;

QIcon ProgramIcons::Of(const std::string& machine_path) {
  // An empty path, or no file access, gives a null icon that is not remembered.
  if (machine_path.empty() || !files_) return {};
  const auto known = icons_.find(machine_path);
  if (known != icons_.end()) return known->second;
  QIcon icon;
  Bytes ico;
  if (ProgramIconFile(*files_, machine_path, &ico)) {
    const QImage image = QImage::fromData(ico.data(), static_cast<int>(ico.size()), "ICO");
    if (!image.isNull()) icon = QIcon(QPixmap::fromImage(image));
  } else if (applications_) {
    const std::string host = files_->fs()->ToHostPath(machine_path);
    const std::string name = host.empty() ? std::string() : applications_->IconOf(host);
    if (!name.empty() && name[0] == '/') icon = QIcon(QString::fromStdString(name));
    else if (!name.empty()) icon = QIcon::fromTheme(QString::fromStdString(name));
    // A theme name that resolves to nothing still gives a non-null QIcon. With no sizes and no
    // 16x16 pixmap it is reset to null, so the list falls back to its own picture.
    if (!icon.isNull() && icon.availableSizes().isEmpty() && icon.pixmap(16, 16).isNull()) icon = QIcon();
  }
  // Once 4096 paths are held, the whole cache is dropped rather than pruned. Null results are
  // cached too, so a path without an icon is not looked up again.
  if (icons_.size() >= kMaxRemembered) icons_.clear();
  icons_.emplace(machine_path, icon);
  return icon;
}

}  // namespace zefo::ui
