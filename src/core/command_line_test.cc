/*
 * Table tests for ParseCommandLine and ArgumentText. They cover the letter case of the switches,
 * empty and trailing pieces, and pieces that to_machine cannot map.
 */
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
  // pending_target keeps the raw text, including the trailing bar.
  EXPECT_EQ(ParseCommandLine("/S C:\\a|").pending_target, "C:\\a|");
}

TEST(CommandLineTest, HostArgumentsBecomeTheArgumentText) {
  // A test mapping: "/bad" cannot be mapped and every other path gets "Z:" in front.
  const auto to_machine = [](const std::string& host) { return host == "/bad" ? "" : "Z:" + host; };
  struct Case {
    std::vector<std::string> args;
    std::string text;
  } cases[] = {
      {{"/S", "/tmp/a b.exe|/home/u|"}, "/S Z:/tmp/a b.exe|Z:/home/u|"},
      {{"/s", "C:\\x|/bad|/tail"}, "/s C:\\x|/bad|Z:/tail"},
      {{"/U", "%1"}, "/U %1"},
      {{}, ""},
      {{"/S"}, "/S"},
  };
  for (const Case& c : cases) EXPECT_EQ(ArgumentText(c.args, to_machine), c.text);
}

}  // namespace
}  // namespace zefo
