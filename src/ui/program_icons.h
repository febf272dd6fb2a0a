// The pictures of programs in the process and startup lists: a Windows program's own icon, a
// Linux program's icon from the desktop entry that runs it (from the icon theme, or the file
// it names), else a null icon (the list's own picture). Looked up once per path.
#pragma once

#include <QIcon>
#include <map>
#include <string>

#include "core/file_access.h"
#include "platform/linux/application_icons.h"

namespace zefo::ui {

class ProgramIcons {
 public:
  ProgramIcons(FileAccess* files, ApplicationIcons* applications) : files_(files), applications_(applications) {}
  // The icon of the program at a machine path.
  QIcon Of(const std::string& machine_path);

 private:
  FileAccess* files_;
  ApplicationIcons* applications_;
  std::map<std::string, QIcon> icons_;
};

}  // namespace zefo::ui
