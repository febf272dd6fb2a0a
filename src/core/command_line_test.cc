#include "core/command_line.h"

#include <gtest/gtest.h>

namespace zefo {
namespace {

TEST(CommandLineTest, SwitchesAndThePathList) {
  struct Case {
    std::string args;
    StartMode mode;
    std::vector<std::string> paths;
  } cases[] = {
      {"/S C:\\a.exe|C:\\dir|", StartMode::kContextMenu, {"C:\\a.exe", "C:\\dir", ""}},
      {"/s C:\\a.exe|C:\\dir", StartMode::kContextMenu, {"C:\\a.exe", "C:\\dir"}},
      {"/S", StartMode::kContextMenu, {}},
      {"/S ", StartMode::kContextMenu, {}},
      {"/S C:\\a||", StartMode::kContextMenu, {"C:\\a", "", ""}},
      {"/u %1", StartMode::kWindow, {}},
      {"/X", StartMode::kBackground, {}},
      {"", StartMode::kBackground, {}},
  };
  for (const Case& c : cases) {
    const StartRequest r = ParseCommandLine(c.args);
    EXPECT_EQ(r.mode, c.mode) << c.args;
    EXPECT_EQ(r.context_menu_paths, c.paths) << c.args;
  }
  EXPECT_EQ(ParseCommandLine("/S C:\\a|").pending_target, "C:\\a|");
}

}  // namespace
}  // namespace zefo
