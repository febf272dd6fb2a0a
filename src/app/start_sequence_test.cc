/*
 * Tests StartSequence over a fake file system and scripted messages. Each environment callback
 * records a step string, so every start mode's order can be compared as a list. Make builds a
 * fresh sequence over the same fixture, and its end callback closes the splash as the program's
 * end would.
 */
#include "app/start_sequence.h"

#include <gtest/gtest.h>

#include "core/testing/scripted_messages.h"
#include "platform/fake/fake_file_system.h"

namespace zefo {
namespace {

constexpr char kApp[] = "C:\\app";

// A start whose steps are recorded in order, over an AppFolder with its two files.
class StartSequenceTest : public ::testing::Test {
 protected:
  StartSequenceTest() {
    fs_.PutFile(std::string(kApp) + "\\VirDb\\db1.dbC", "db");
    fs_.PutFile(std::string(kApp) + "\\Setting.ini", "settings");
  }

  StartSequence& Make() {
    StartEnvironment e;
    e.fs = &fs_;
    e.app_folder = kApp;
    e.messages = &messages_;
    const auto step = [this](const char* name) { return [this, name] { steps_.push_back(name); }; };
    // The bar text is read at the moment of painting, so each paint records the percent of the
    // step being shown.
    e.paint_splash = [this] { steps_.push_back("paint " + start_->splash().pbSplash.text); };
    e.load_main_window = step("main window");
    e.load_database = step("database");
    e.load_settings = [this] {
      steps_.push_back("settings");
      return settings_there_;
    };
    e.apply_settings = step("apply");
    e.show_main_window = step("show");
    e.first_tool_picture = step("tool picture");
    e.show_notice = step("notice");
    e.reset_scan_page = step("scan page");
    e.set_pending_target = [this](const std::string& t) { steps_.push_back("target " + t); };
    e.scan_paths = [this](std::vector<std::string> paths) { steps_.push_back("scan " + std::to_string(paths.size())); };
    e.end = [this] {
      steps_.push_back("end");
      // Closing here makes the failure cases see an unloaded splash and a stopped timer.
      start_->Close();
    };
    start_ = std::make_unique<StartSequence>(e);
    return *start_;
  }

  FakeFileSystem fs_;
  ScriptedMessages messages_;
  bool settings_there_ = true;
  std::vector<std::string> steps_;
  std::unique_ptr<StartSequence> start_;
};

TEST_F(StartSequenceTest, EachStartModeRunsItsStepsInOrder) {
  StartSequence& window = Make();
  window.Start(ParseCommandLine("/U"));
  // The window start paints once for each step and has unloaded the splash by the end of Load.
  EXPECT_EQ(steps_, (std::vector<std::string>{"scan page", "main window", "paint 5%", "database", "paint 100%",
                                               "settings", "apply", "show", "tool picture"}));
  EXPECT_FALSE(window.splash().loaded);
  // The fake file system had no Quarantine folder, so ShowSplash created it.
  EXPECT_TRUE(fs_.GetAttributes(std::string(kApp) + "\\Quarantine") & attr::kDirectory);

  steps_.clear();
  StartSequence& menu = Make();
  menu.Start(ParseCommandLine("/S C:\\a|C:\\b|"));
  EXPECT_EQ(menu.mode(), StartMode::kContextMenu);
  // The context-menu start records no paints because it never shows a splash; scan_paths received
  // three entries for this list.
  EXPECT_EQ(steps_, (std::vector<std::string>{"target C:\\a|C:\\b|", "main window", "database", "settings", "apply",
                                               "show", "tool picture", "scan 3"}));

  steps_.clear();
  StartSequence& background = Make();
  // An empty command line is a background start, so nothing loads until the timer ticks.
  background.Start(ParseCommandLine(""));
  EXPECT_TRUE(steps_.empty());
  EXPECT_TRUE(background.loading_in_background());
  // Six ticks: the first four load the database, set the final texts, show the first tool picture
  // and show the notice; the fifth stops the timer and the sixth does nothing.
  for (int tick = 0; tick < 6; ++tick) background.Tick();
  EXPECT_EQ(steps_, (std::vector<std::string>{"database", "tool picture", "notice"}));
  EXPECT_FALSE(background.loading_in_background());
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(StartSequenceTest, MissingFilesEndTheStartWithTheirMessage) {
  const struct {
    const char* remove;
    const char* arguments;
    const char* message;
  } cases[] = {
      {"\\VirDb\\db1.dbC", "/U", "ZEFO Error !: Sorry, Database Virus Not Found"},
      {"\\Setting.ini", "", "ZEFO Error !: Sorry, File Component Not Found"},
      {"\\VirDb\\db1.dbC", "/S C:\\a|", "ZEFO Error !: Database Virus Not Found !"},
  };
  // The first case fails the splash's database check, the second the splash's settings check in a
  // background start, and the third Load's own check in a context-menu start that has no splash.
  for (const auto& c : cases) {
    fs_.DeleteFile(std::string(kApp) + c.remove);
    messages_.shown.clear();
    steps_.clear();
    StartSequence& s = Make();
    s.Start(ParseCommandLine(c.arguments));
    EXPECT_EQ(messages_.shown, std::vector<std::string>{c.message}) << c.arguments;
    EXPECT_EQ(steps_.back(), "end") << c.arguments;
    EXPECT_FALSE(s.splash().loaded);
    EXPECT_FALSE(s.loading_in_background());
    // The file is put back so that in each case only that case's file is missing.
    fs_.PutFile(std::string(kApp) + c.remove, "back");
  }
  // A settings file gone by the time it is read: the design values, said once.
  settings_there_ = false;
  messages_.shown.clear();
  // load_settings returns false here, but the start still finishes.
  Make().Start(ParseCommandLine("/U"));
  EXPECT_EQ(messages_.shown, std::vector<std::string>{"ZEFO: \"Setting.ini\"wasn't found\r\nZEFO will use Default Setting"});
}

}  // namespace
}  // namespace zefo
