// The registry tweaker page: check boxes for the policy and Explorer values that worms like
// to change, each bound by its name (the value name) and its key under HKCU, and the
// registered owner and organization of the machine. Opening the page (and Cancel) reads
// them; Apply Setting writes every one back and offers to restart the file manager.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/message_sink.h"
#include "core/registry_layer.h"

namespace zefo {

struct TweakBox {
  const char* frame;
  const char* caption;
  const char* name;  // the control's name: the value name
  const char* key;   // the control's tag: the key under HKCU; nullptr for a box without one
};

// The boxes in the page's control order.
const std::vector<TweakBox>& TweakBoxes();

constexpr char kOwnerKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion";

struct TweakerEnvironment {
  RegistryLayer* registry = nullptr;
  MessageSink* messages = nullptr;
  // The desktop's file manager (the Explorer of the machine); without one the restart
  // question is not asked.
  std::function<bool()> has_file_manager;
  std::function<void()> restart_file_manager;
};

class RegistryTweaker {
 public:
  explicit RegistryTweaker(TweakerEnvironment env);

  // Reads every tagged box and the two texts from the registry (the page opens, Cancel).
  void GetRegTweakSetting();
  // cSave: writes every tagged box and the two texts, says "Done !", offers the restart.
  void ApplySetting();

  // A box's value: 0 unticked, 1 ticked, 2 greyed. Index into TweakBoxes().
  int value(size_t box) const { return values_[box]; }
  // A click on a box: an unticked or greyed box is ticked, a ticked one unticked.
  void ClickBox(size_t box) { values_[box] = values_[box] == 1 ? 0 : 1; }
  void set_value(size_t box, int v) { values_[box] = v; }
  // Index of the box with this value name; -1 when none.
  int BoxNamed(const std::string& name) const;
  const std::string& owner() const { return owner_; }
  const std::string& organization() const { return organization_; }
  void set_owner(std::string s) { owner_ = std::move(s); }
  void set_organization(std::string s) { organization_ = std::move(s); }

 private:
  TweakerEnvironment env_;
  std::vector<int> values_;
  std::string owner_, organization_;
};

}  // namespace zefo
