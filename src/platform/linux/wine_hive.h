// One registry hive in Wine's text format ("WINE REGISTRY Version 2"): a preamble, then a
// block per key, "[path] seconds", "#time=ticks", option lines and one line per value.
//
// The hive keeps the text it was read from and re-parses only the blocks it changes, so a
// rewrite carries every key, value and line it does not understand over byte for byte.
// Blocks are kept in Wine's order (depth first, siblings sorted without regard to case), new
// keys and values are put where Wine itself would write them, and changed values are written
// the way Wine writes them. Reading never fails: what cannot be parsed is kept as text and
// plays no part in lookups. Not thread-safe; one hive per caller.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/linux/wine_hive_text.h"
#include "platform/registry.h"

namespace zefo {

class WineHive {
 public:
  static constexpr std::string_view kMagic = "WINE REGISTRY Version 2";

  // Parses hive text (any bytes).
  explicit WineHive(std::string text);
  // A hive with nothing in it, written as Wine writes a new one: relative_to is the base the
  // comment line names (e.g. "REGISTRY\\Machine"), arch e.g. "win64".
  static WineHive Empty(const std::string& relative_to, const std::string& arch);
  WineHive(WineHive&&) noexcept;
  WineHive& operator=(WineHive&&) noexcept;
  ~WineHive();

  // True when the first line is the format's magic line (Wine ignores any other file).
  bool Valid() const;
  // The base the comment line names, as written ("REGISTRY\\User\\S-1-5-21-0-0-0-1000");
  // empty when there is none.
  std::string RelativeTo() const;
  // The "#arch=" option of the preamble ("win64"); empty when there is none.
  std::string Arch() const;

  // The hive's text, piece by piece to sink: unchanged blocks as read, changed ones as Wine
  // writes them.
  void Serialize(const std::function<void(std::string_view)>& sink) const;
  std::string Serialize() const;

  bool KeyExists(const HivePath& path) const;
  std::vector<std::u16string> SubKeys(const HivePath& path) const;
  // The key's values in file order; an empty name is the default value.
  std::vector<std::pair<std::u16string, RegistryValue>> Values(const HivePath& path) const;
  bool GetValue(const HivePath& path, const std::u16string& name, RegistryValue* value) const;
  // When the key is a symbolic link ("#link" with its "SymbolicLinkValue"), its target as
  // written, e.g. "\\Registry\\Machine\\System\\ControlSet001"; empty otherwise.
  std::u16string LinkTarget(const HivePath& path) const;

  // Changes; now_ticks is the time stamped on the changed key (100 ns units since 1601).
  // Each returns true when the hive holds what was asked afterwards, and changes nothing
  // when it returns false.
  bool CreateKey(const HivePath& path, uint64_t now_ticks);
  bool SetValue(const HivePath& path, const std::u16string& name, const RegistryValue& value,
                uint64_t now_ticks);
  bool DeleteValue(const HivePath& path, const std::u16string& name, uint64_t now_ticks);
  // Deletes a key that has no subkeys.
  bool DeleteKey(const HivePath& path, uint64_t now_ticks);

  // The current time in the units of now_ticks.
  static uint64_t NowTicks();

  struct Block;

 private:
  WineHive();
  Block* Find(const HivePath& path) const;
  bool HasDescendant(const HivePath& path) const;
  Block* Insert(const HivePath& path, uint64_t now_ticks);
  HivePath PathOf(const Block& b) const;
  // Makes an unchanged block editable: its lines parsed, its time renewed.
  void Open(Block* b, uint64_t now_ticks);
  void Index();

  std::string text_;                         // the bytes read; unchanged blocks point into it
  std::string_view preamble_;
  std::vector<std::unique_ptr<Block>> blocks_;  // in file order
  std::unordered_map<std::string, Block*> by_folded_path_;
};

}  // namespace zefo
