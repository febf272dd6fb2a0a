#include "platform/linux/file_manager_windows.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_file_system.h"

namespace zefo {
namespace {

// Records the events of every window it is connected to.
class Recorder : public ShellWindowListener {
 public:
  void DocumentComplete(ShellWindow* w, const std::string& location) override {
    events.push_back(std::to_string(w->Handle()) + " at " + location);
  }
  void TitleChange(ShellWindow*, const std::string&) override {}
  void OnQuit(ShellWindow* w) override { events.push_back(std::to_string(w->Handle()) + " quit"); }
  std::vector<std::string> events;
};

// Host paths under /home map to C:\ here.
class MappingFileSystem : public FakeFileSystem {
 public:
  std::string ToMachinePath(const std::string& host) override {
    if (host.rfind("/home/", 0) != 0) return "";
    std::string m = "C:\\" + host.substr(6);
    for (char& c : m) c = c == '/' ? '\\' : c;
    return m;
  }
};

TEST(HostPathOfUri, DecodesFileUrisOnly) {
  EXPECT_EQ(HostPathOfUri("file:///home/u/My%20Files/caf%C3%A9"), "/home/u/My Files/caf\xC3\xA9");
  EXPECT_EQ(HostPathOfUri("file://localhost/tmp/x"), "/tmp/x");
  EXPECT_EQ(HostPathOfUri("file:///tmp/100%"), "/tmp/100%");
  EXPECT_EQ(HostPathOfUri("file:///tmp/a%00b"), "");
  EXPECT_EQ(HostPathOfUri(std::string("file:///tmp/a\0b", 15)), "");
  for (const char* other : {"trash:///", "recent:///", "x-network-view:///", "file://server/share", "sftp://h/x"}) {
    EXPECT_EQ(HostPathOfUri(other), "") << other;
  }
}

TEST(PublishedWindows, NewNavigatedAndClosedWindows) {
  MappingFileSystem fs;
  PublishedWindows windows(&fs);
  int registered = 0;
  windows.SetWindowRegistered([&] { ++registered; });
  // The service lists the newest window first; windows keep the order they were opened in.
  windows.Update({{"/org/gnome/Nautilus/window/2", {"file:///home/u/b"}},
                  {"/org/gnome/Nautilus/window/1", {"file:///home/u/My%20Files"}}});
  ASSERT_EQ(windows.Count(), 2);
  EXPECT_EQ(registered, 2);
  EXPECT_EQ(windows.Item(0)->LocationUrl(), "file:///C:/u/My%20Files");
  EXPECT_EQ(windows.Item(1)->LocationUrl(), "file:///C:/u/b");
  EXPECT_TRUE(windows.Item(0)->ShowsFolderView());
  Recorder r;
  auto first = windows.Item(0), second = windows.Item(1);
  first->Connect(&r);
  second->Connect(&r);
  const std::string h1 = std::to_string(first->Handle()), h2 = std::to_string(second->Handle());

  // A navigation, then a new tab beside it: the new tab's location is the one reported.
  windows.Update({{"/org/gnome/Nautilus/window/2", {"file:///home/u/b"}},
                  {"/org/gnome/Nautilus/window/1", {"file:///home/u/c"}}});
  windows.Update({{"/org/gnome/Nautilus/window/2", {"file:///home/u/b", "file:///home/u/d"}},
                  {"/org/gnome/Nautilus/window/1", {"file:///home/u/c"}}});
  // The trash is no folder of the machine; an unchanged state says nothing.
  windows.Update({{"/org/gnome/Nautilus/window/2", {"file:///home/u/b", "file:///home/u/d"}},
                  {"/org/gnome/Nautilus/window/1", {"trash:///"}}});
  windows.Update({{"/org/gnome/Nautilus/window/2", {"file:///home/u/b", "file:///home/u/d"}},
                  {"/org/gnome/Nautilus/window/1", {"trash:///"}}});
  EXPECT_FALSE(first->ShowsFolderView());
  // Window 1 closes; a third window opens.
  windows.Update({{"/org/gnome/Nautilus/window/3", {"file:///home/u/e"}},
                  {"/org/gnome/Nautilus/window/2", {"file:///home/u/b", "file:///home/u/d"}}});
  EXPECT_EQ(r.events, (std::vector<std::string>{h1 + " at C:\\u\\c", h2 + " at C:\\u\\d", h1 + " at trash:///",
                                                "0 quit"}));
  EXPECT_EQ(first->Handle(), 0);
  ASSERT_EQ(windows.Count(), 2);
  EXPECT_EQ(windows.Item(0), second);
  EXPECT_EQ(registered, 3);
  EXPECT_NE(windows.Item(1)->Handle(), second->Handle());
  windows.Update({});
  EXPECT_EQ(windows.Count(), 0);
}

}  // namespace
}  // namespace zefo
