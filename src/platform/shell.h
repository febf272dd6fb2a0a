// The desktop shell and sound half of the platform layer: what the program asks the
// desktop to show or play. Every call returns at once; failures are silent.
#pragma once

#include <string>

namespace zefo {

class Shell {
 public:
  virtual ~Shell() = default;
  // Opens a file-manager window on the item's folder with the item selected.
  virtual void ShowItemInFolder(const std::string& host_path) = 0;
  // Opens the file manager's properties dialog of the item.
  virtual void ShowItemProperties(const std::string& host_path) = 0;
};

class Sound {
 public:
  virtual ~Sound() = default;
  // Starts playing a wave file and returns; a missing file plays nothing.
  virtual void PlayWaveAsync(const std::string& host_path) = 0;
};

}  // namespace zefo
