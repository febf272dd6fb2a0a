// The desktop program's windows, offscreen: start modes, start-up messages, navigation,
// close rules, a scan through the window, fixes and the quarantine from the pages.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QThread>

#include "tools/testing/icon_program.h"
#include "ui/result_list_view.h"
#include "ui/tool_pages.h"
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include "ui/widgets.h"
#include "ui/window_drag.h"
#include "platform/linux/prefix.h"
#include "app/protection_state.h"
#include "ui/stall_probe.h"
#include "ui/theme.h"
#include "ui/ui_test_support.h"

namespace zefo::ui {
namespace {

// A label counts only if it would be visible were root shown. isVisibleTo ignores whether root
// itself is on screen, so a page that is not in view still matches, but a label on a hidden
// sub-page of a stack does not.
bool HasLabel(QWidget* root, const QString& text) {
  for (QLabel* l : root->findChildren<QLabel*>()) {
    if (l->text() == text && l->isVisibleTo(root)) return true;
  }
  return false;
}

// Matches on the object name, on the exact text, or on the first line of a multi-line caption. It
// returns the first match in findChildren order, or null when none matches.
QAbstractButton* ButtonNamed(QWidget* root, const QString& name) {
  for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
    if (b->objectName() == name || b->text() == name || b->text().startsWith(name + "\n")) return b;
  }
  return nullptr;
}

// Each test gets a fresh TestDesktop in t_. Tests that need several desktops in turn call Destroy
// before making the next one.
class UiTest : public ::testing::Test {
 protected:
  TestDesktop t_;
};

TEST_F(UiTest, WindowStartShowsMainWindowOnHome) {
  Desktop& d = t_.Make();
  // "/U %1" starts straight into the main window: the splash is never left visible and no start-up
  // message is shown.
  ASSERT_TRUE(d.Start("/U %1"));
  EXPECT_TRUE(d.main_window().isVisible());
  EXPECT_FALSE(d.splash().isVisible());
  EXPECT_EQ(d.main_window().windowTitle(), "ZEFO Antivirus Plus v2.3");
  EXPECT_EQ(d.main_window().size(), QSize(713, 497)) << "10695 x 7455 twips at 15 twips a pixel";
  EXPECT_EQ(d.main_window().stack()->currentIndex(), static_cast<int>(Page::kHome));
  EXPECT_TRUE(HasLabel(&d.main_window(), "Not Protected"));
  // shown collects the text of every message box, so an empty list means no message was shown
  // during start.
  EXPECT_TRUE(t_.shown.empty());
}

// A ClamAV database beside the program's own: the Home page's last item and the About page's
// Definition Info name the set it makes.
TEST_F(UiTest, TheHomeAndAboutPagesShowTheLoadedSignatureSet) {
  // One signature line is written into a local database file before start, so the loaded set names
  // it.
  t_.machine().Put("zefo/VirDb/local.hdb", "0123456789abcdef0123456789abcdef:100:Local.Sample\n");
  const char* was = getenv("XDG_CACHE_HOME");
  const std::string saved = was ? was : "";
  // The cache is pointed under the test machine's prefix and restored at the end, to the old value
  // or unset if there was none.
  setenv("XDG_CACHE_HOME", (t_.machine().prefix() + "/cache").c_str(), 1);
  Desktop& d = t_.Make();
  ASSERT_TRUE(d.Start("/U %1"));
  const QString line = QString::fromStdString(d.program().about().lSet.text);
  EXPECT_TRUE(line.contains(" signature")) << line.toStdString();
  EXPECT_TRUE(d.program().about().set_on);
  EXPECT_TRUE(HasLabel(d.main_window().page(Page::kHome), "+ Signature Set"));
  EXPECT_TRUE(HasLabel(d.main_window().page(Page::kHome), line));
  d.main_window().OpenPage(Page::kAbout);
  bool about_shows = false;  // on the Information sub-page, drawn though not in view
  // The About page's labels are searched directly because HasLabel would reject a label on a
  // sub-page that is not in view.
  for (QLabel* l : d.main_window().page(Page::kAbout)->findChildren<QLabel*>()) about_shows |= l->text() == line;
  EXPECT_TRUE(about_shows);
  if (was) setenv("XDG_CACHE_HOME", saved.c_str(), 1);
  else unsetenv("XDG_CACHE_HOME");
}

TEST_F(UiTest, BackgroundStartShowsSplashThenLeavesTheWindowMinimised) {
  Desktop& d = t_.Make();
  // An empty argument list is the background start: the splash shows first and the main window
  // stays hidden.
  ASSERT_TRUE(d.Start(""));
  EXPECT_TRUE(d.splash().isVisible());
  EXPECT_FALSE(d.main_window().isVisible());
  ASSERT_TRUE(TestDesktop::RunUntil([&] { return d.program().main_loaded(); }, 5000));
  EXPECT_EQ(d.program().about().lDB.text, "1") << "the database loads on the first tick";
  // The splash's loaded flag drops only after the main model has loaded; by then the window has
  // been left minimised.
  ASSERT_TRUE(TestDesktop::RunUntil([&] { return !d.program().splash().loaded; }, 5000));
  EXPECT_FALSE(d.splash().isVisible());
  EXPECT_TRUE(d.main_window().isMinimized());
}

TEST_F(UiTest, TheTraysSingleActivationAndDoubleClickOpenTheMainWindow) {
  // Each activation reason gets a desktop of its own, destroyed at the end of its pass, so the
  // second reason starts from a minimised window again.
  for (const auto reason : {QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick}) {
    Desktop& d = t_.Make();
    ASSERT_TRUE(d.Start(""));
    ASSERT_TRUE(TestDesktop::RunUntil([&] { return !d.program().splash().loaded; }, 5000));
    ASSERT_TRUE(d.main_window().isMinimized());
    d.tray().Activated(QSystemTrayIcon::Context);  // the menu's click opens nothing
    QCoreApplication::processEvents();
    EXPECT_TRUE(d.main_window().isMinimized());
    d.tray().Activated(reason);
    QCoreApplication::processEvents();
    EXPECT_TRUE(d.main_window().isVisible()) << reason;
    EXPECT_FALSE(d.main_window().isMinimized()) << reason;
    t_.Destroy();
  }
}

TEST_F(UiTest, ContextMenuStartScansAndClosingEndsTheProgram) {
  Desktop& d = t_.Make();
  bool ended = false;
  QObject::connect(&d, &Desktop::ended, [&] { ended = true; });
  // "/S" with a '|'-separated list of paths starts a scan at once, with the main window showing
  // the current report instead of the splash.
  ASSERT_TRUE(d.Start("/S C:\\scan\\bad.bin|C:\\scan|"));
  EXPECT_FALSE(d.splash().isVisible());
  EXPECT_TRUE(d.main_window().isVisible());
  EXPECT_EQ(d.main_window().stack()->currentIndex(), static_cast<int>(Page::kScanner)) << "the report in view";
  EXPECT_EQ(d.program().scanner().view().sub_page, ScanSubPage::kCurrentReport);
  ASSERT_TRUE(t_.WaitForScan());
  ASSERT_TRUE(TestDesktop::RunUntil(
      [&] { return d.program().scanner().view().sub_page == ScanSubPage::kMalwareDetect; }, 2000))
      << "then what it found";
  EXPECT_EQ(d.program().lists().mal.RowCount(), 2) << "the file, then the folder holding it";
  d.main_window().Refresh();
  EXPECT_EQ(d.program().scanner().view().label3.text, "THREAT DETECTED!!!");
  // Exactly one sound is played for the finished scan, the scan-complete file.
  ASSERT_EQ(t_.sound_.played.size(), 1u);
  EXPECT_NE(t_.sound_.played[0].find("sounds/Scan_Complete.wav"), std::string::npos);
  // A desktop started with "/S" ends when its window is closed; the ended signal is awaited for up
  // to 2 s.
  d.main_window().close();
  EXPECT_TRUE(TestDesktop::RunUntil([&] { return ended; }, 2000));
}

TEST_F(UiTest, StartUpMessagesForMissingFiles) {
  // Each case deletes one file before start. A "/U" or background start without its database, or a
  // background start without its settings, refuses to start. A "/S" start refuses without the
  // database but starts with default settings when only Setting.ini is missing.
  struct Case {
    const char* remove;
    const char* arguments;
    const char* message;
    bool starts;
  } cases[] = {
      {"zefo/VirDb/db1.dbC", "/U", "ZEFO Error !: Sorry, Database Virus Not Found", false},
      {"zefo/Setting.ini", "", "ZEFO Error !: Sorry, File Component Not Found", false},
      {"zefo/VirDb/db1.dbC", "/S C:\\scan|", "ZEFO Error !: Database Virus Not Found !", false},
      {"zefo/Setting.ini", "/S C:\\scan|", "ZEFO: \"Setting.ini\"wasn't found\nZEFO will use Default Setting", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // A local TestDesktop per case, so each removal happens on a fresh machine rather than on t_.
    TestDesktop t;
    std::remove((t.machine().drive_c() + "/" + c.remove).c_str());
    Desktop& d = t.Make();
    EXPECT_EQ(d.Start(c.arguments), c.starts);
    ASSERT_FALSE(t.shown.empty());
    EXPECT_EQ(t.shown.front(), c.message);
    if (c.starts) {
      // A case that starts also begins its scan, which is waited for before its desktop is torn
      // down.
      ASSERT_TRUE(t.WaitForScan());
    }
  }
}

TEST_F(UiTest, MenuButtonsAndLinksOpenTheirPages) {
  Desktop& d = t_.Make();
  ASSERT_TRUE(d.Start("/U"));
  MainWindow& w = d.main_window();
  const std::pair<const char*, Page> clicks[] = {{"Scanner", Page::kScanner}, {"Setting", Page::kSetting},
                                                 {"Tools", Page::kTools},     {"About", Page::kAbout},
                                                 {"Home", Page::kHome}};
  // Each menu button is found by its caption and must switch the main stack to its own page.
  for (const auto& [name, page] : clicks) {
    QAbstractButton* b = ButtonNamed(&w, name);
    ASSERT_NE(b, nullptr) << name;
    b->click();
    EXPECT_EQ(w.stack()->currentIndex(), static_cast<int>(page)) << name;
  }
  // Tools: Next walks the tool pages; opening Tools again returns to the process manager.
  ButtonNamed(&w, "Tools")->click();
  auto* tools = static_cast<QWidget*>(w.page(Page::kTools));
  EXPECT_TRUE(HasLabel(tools, "Process Manager"));
  QList<QPushButton*> nav = tools->findChildren<QPushButton*>("nav");
  ASSERT_EQ(nav.size(), 2);
  // Three Next clicks go from the first tool page (index 0) to the fourth (index 3), the Registry
  // Tweaker; Next is then disabled because there is no fifth page.
  nav[1]->click();
  nav[1]->click();
  nav[1]->click();
  EXPECT_TRUE(HasLabel(tools, "Registry Tweaker"));
  EXPECT_FALSE(nav[1]->isEnabled());
  // Opening Tools again goes back to index 0, where Back is disabled.
  ButtonNamed(&w, "Tools")->click();
  EXPECT_TRUE(HasLabel(tools, "Process Manager"));
  EXPECT_FALSE(nav[0]->isEnabled());
  // About: the virus list holds the database's names.
  ButtonNamed(&w, "About")->click();
  auto* about = static_cast<QWidget*>(w.page(Page::kAbout));
  QList<QPushButton*> about_nav = about->findChildren<QPushButton*>("nav");
  // Two Next clicks on About reach its Information sub-page, where the virus list is drawn from
  // the database.
  about_nav[1]->click();
  about_nav[1]->click();
  EXPECT_TRUE(HasLabel(about, "ZEFO Antivirus Plus Information"));
  auto* vir = about->findChild<ResultListView*>("lvVirLst");
  ASSERT_NE(vir, nullptr);
  EXPECT_EQ(vir->model()->rowCount(), 1);
  EXPECT_EQ(vir->model()->index(0, 0).data().toString(), "Test.Bad");
}

TEST_F(UiTest, CustomScanThroughTheWindowThenQuarantineAndRestore) {
  // Fifty clean files under scan/tree, together with the file the fixture already puts under scan,
  // give the 51 scanned and 1 detected checked below.
  for (int i = 0; i < 50; ++i) t_.machine().Put("scan/tree/f" + std::to_string(i) + ".txt", "plain text");
  Desktop& d = t_.Make();
  ASSERT_TRUE(d.Start("/U"));
  MainWindow& w = d.main_window();
  ButtonNamed(&w, "Scanner")->click();
  QAbstractButton* custom = ButtonNamed(w.page(Page::kScanner), "Costum Scan");
  ASSERT_NE(custom, nullptr);
  custom->click();
  ASSERT_TRUE(t_.WaitForScan());
  // Events are pumped and the window redrawn so the labels show the finished scan's counts.
  QCoreApplication::processEvents();
  w.Refresh();
  QWidget* scanner = w.page(Page::kScanner);
  EXPECT_TRUE(HasLabel(scanner, "51 File[s]")) << "scanned";
  EXPECT_TRUE(HasLabel(scanner, "1 File[s]")) << "detected";
  EXPECT_TRUE(HasLabel(scanner, "Scan Complete,"));
  EXPECT_TRUE(HasLabel(scanner, "THREAT DETECTED!!!"));
  EXPECT_EQ(scanner->findChild<QProgressBar*>()->format(), "100%");

  auto* lvMal = scanner->findChild<ResultListView*>("lvMal");
  ASSERT_EQ(lvMal->model()->rowCount(), 1);
  // The tick is set through the model's setData, as a click in the view would, and must reach the
  // program's own list row.
  lvMal->model()->setData(lvMal->model()->index(0, 0), Qt::Checked, Qt::CheckStateRole);
  EXPECT_TRUE(d.program().lists().mal.Row(0).checked) << "the tick reaches the model";
  ButtonNamed(scanner, "Quarantine Cheked")->click();
  EXPECT_EQ(d.program().lists().mal.Row(0).Column(4), "Moved To Qurantine");
  // After the move to quarantine the detected count reads "0 File[s]".
  EXPECT_TRUE(HasLabel(scanner, "0 File[s]"));

  w.OpenPage(Page::kQuarantine);
  auto* lvQuar = w.page(Page::kQuarantine)->findChild<ResultListView*>("lvQuar");
  ASSERT_EQ(lvQuar->model()->rowCount(), 1);
  const QModelIndex old_path = lvQuar->model()->index(0, 1);
  // Column 1 shows the original file as a host path, with the machine's drive-letter form in the
  // tooltip.
  EXPECT_EQ(old_path.data().toString().toStdString(), t_.machine().drive_c() + "/scan/bad.bin") << "the host's path";
  EXPECT_EQ(old_path.data(Qt::ToolTipRole).toString(), "C:\\scan\\bad.bin") << "the machine's in the tooltip";
  // rfind with a start position of 0 tests whether the quarantine file's path begins with the
  // program folder's host path.
  EXPECT_EQ(lvQuar->model()->index(0, 2).data().toString().toStdString().rfind(t_.machine().drive_c() + "/zefo/", 0), 0u)
      << "the quarantine file's host path";
  lvQuar->selectRow(0);
  EXPECT_TRUE(d.program().lists().quar.Row(0).selected) << "the selection reaches the model";
  // A restore shows two messages, the warning and then the done notice, and puts the original
  // bytes back.
  d.program().ClickQuarantineCommand(QuarantineCommand::kRestoreSelected);
  EXPECT_EQ(t_.shown, (std::vector<std::string>{
                          "Warning !: This File may be a virus that will Infected your Computer\nAre you sure want to "
                          "restore it ?",
                          "ZEFO Antivirus Plus: Done !"}));
  EXPECT_EQ(t_.machine().Get("scan/bad.bin"), TestDesktop::BadBytes());
}

TEST_F(UiTest, ClosingDuringAScanAsksAndKeepsTheWindowOpen) {
  std::atomic<bool> release{false};
  // on_pick keeps the scan's thread inside its folder dialog until release is set, so the scan is
  // certainly running while the window is closed.
  t_.on_pick = [&] {  // the scan waits in its folder dialog while the window is closed
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  };
  // With a tray, closing when no scan runs hides the window instead of minimising it, as the last
  // close below shows.
  t_.tray_available = true;
  Desktop& d = t_.Make();
  ASSERT_TRUE(d.Start("/U"));
  d.program().ClickScan(2);
  ASSERT_TRUE(TestDesktop::RunUntil([&] { return d.program().scanner().running(); }));
  // answers feeds the next message boxes their replies in order: No keeps the scan, and Yes stops
  // it.
  t_.answers = {QMessageBox::No};
  d.main_window().close();
  EXPECT_TRUE(d.main_window().isVisible());
  EXPECT_TRUE(d.program().scanner().running());
  t_.answers = {QMessageBox::Yes};
  d.main_window().close();
  EXPECT_TRUE(d.main_window().isVisible()) << "the window stays open whatever the answer";
  EXPECT_FALSE(d.program().scanner().running()) << "Yes pressed Stop";
  release = true;
  ASSERT_TRUE(t_.WaitForScan());
  // The scan was stopped while it still waited in its folder dialog, so it walked no file.
  EXPECT_EQ(d.program().scanner().job().scanned, 0) << "a stopped scan walks nothing";
  // Two messages, one for each close made while the scan ran; the close after the scan shows none.
  ASSERT_EQ(t_.shown.size(), 2u);
  EXPECT_EQ(t_.shown[0], "Warning !: Scanning is in progress.\nDo you want to stop Scanning ?");
  d.main_window().close();
  EXPECT_FALSE(d.main_window().isVisible()) << "no scan: hidden to the tray";
  EXPECT_EQ(t_.shown.size(), 2u);
}

TEST_F(UiTest, WithoutATrayClosingMinimisesSaysSoOnceAndClosingAgainAsksToEnd) {
  Desktop& d = t_.Make();
  bool ended = false;
  QObject::connect(&d, &Desktop::ended, [&] { ended = true; });
  ASSERT_TRUE(d.Start("/U"));
  // Without a tray each close minimises the window, and both passes together show the no-tray
  // notice only once.
  for (int i = 0; i < 2; ++i) {
    d.main_window().showNormal();
    d.main_window().close();
    EXPECT_TRUE(d.main_window().isVisible()) << "a minimised window the user can reach";
    EXPECT_TRUE(d.main_window().isMinimized());
  }
  EXPECT_EQ(t_.shown, std::vector<std::string>{std::string("ZEFO Antivirus Plus: ") +
                                               QString(kNoTrayMessage).replace("\r\n", "\n").toStdString()});
  t_.answers = {QMessageBox::Yes};
  // Closing the minimised window asks to exit; the Yes answer ends the desktop.
  d.main_window().close();  // closed while minimised
  ASSERT_TRUE(TestDesktop::RunUntil([&] { return ended; }, 2000));
  EXPECT_EQ(t_.shown.back(), "Warning !: Are you sure want to exit ?");
}

TEST_F(UiTest, TheWindowStartPaintsTheSplashStepsBeforeTheMainWindow) {
  Desktop& d = t_.Make();
  // The filter records, at each paint of a splash progress bar, that bar's value. At each other
  // paint it sees (the splash itself), it records every splash label holding '[' (the step text
  // with its percent) and whether the main window was visible. It returns false so every paint
  // still happens.
  struct Painted : QObject {
    Desktop* d;
    std::vector<std::string> steps;  // the status text at each paint of the splash
    std::vector<int> bars;           // the bar's value at each paint of the bar
    bool main_shown_meanwhile = false;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Paint && qobject_cast<QProgressBar*>(o)) {
        bars.push_back(static_cast<QProgressBar*>(o)->value());
      } else if (e->type() == QEvent::Paint) {
        for (QLabel* l : d->splash().findChildren<QLabel*>()) {
          if (l->text().contains('[')) steps.push_back(l->text().toStdString());
        }
        main_shown_meanwhile |= d->main_window().isVisible();
      }
      return false;
    }
  } painted;
  painted.d = &d;
  d.splash().installEventFilter(&painted);
  // The bars get the filter too because their paints are separate events from the splash's own.
  for (QProgressBar* bar : d.splash().findChildren<QProgressBar*>()) bar->installEventFilter(&painted);
  ASSERT_TRUE(d.Start("/U"));
  ASSERT_FALSE(painted.bars.empty());
  EXPECT_EQ(painted.bars.back(), 100) << "the last step is seen with its bar full";
  ASSERT_GE(painted.steps.size(), 2u);
  EXPECT_EQ(painted.steps.front(), "Loading Configuration Database [5 %]");
  EXPECT_EQ(painted.steps.back(), "Starting User Infterfaces [100 %]");
  // The main window never became visible while the splash was still painting.
  EXPECT_FALSE(painted.main_shown_meanwhile);
  EXPECT_FALSE(d.splash().isVisible());
  EXPECT_TRUE(d.main_window().isVisible());
}

TEST_F(UiTest, AStartHandedToTheRunningProgramScansThereWithTheReportInView) {
  Desktop& d = t_.Make();
  ASSERT_TRUE(d.Start(""));
  // HandOver gives the arguments to the program that is already running instead of starting a
  // second one.
  d.HandOver("/S C:\\scan\\bad.bin|");  // waits for the background start to load
  // Right after the hand-over the window is still hidden; it appears once the scan reaches its
  // detection sub-page.
  EXPECT_FALSE(d.main_window().isVisible());
  ASSERT_TRUE(TestDesktop::RunUntil([&] { return d.program().lists().mal.RowCount() == 1; }, 5000));
  ASSERT_TRUE(t_.WaitForScan());
  ASSERT_TRUE(TestDesktop::RunUntil(
      [&] { return d.program().scanner().view().sub_page == ScanSubPage::kMalwareDetect; }, 2000));
  EXPECT_TRUE(d.main_window().isVisible());
  EXPECT_EQ(d.main_window().stack()->currentIndex(), static_cast<int>(Page::kScanner));
}

// The event loop keeps running while a scan runs: the scan's thread waits (in its folder
// dialog) until the window's timer has ticked, which it could not while the scan held the
// window's thread. The longest stall is printed (the window benchmark measures it).
TEST_F(UiTest, WindowStaysResponsiveDuringAScan) {
  // 2000 one-byte files spread over 40 folders by i % 40; with the fixture's own file that gives
  // the 2001 scanned below.
  for (int i = 0; i < 2000; ++i) t_.machine().Put("scan/big/d" + std::to_string(i % 40) + "/f" + std::to_string(i), "x");
  std::atomic<int> ticks_during_scan{0};
  t_.on_pick = [&] {
    // The folder dialog holds the scan for at most 2000 × 5 ms = 10 s, returning early once the
    // window's timer has ticked three times while the scan runs.
    for (int i = 0; i < 2000 && ticks_during_scan < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  Desktop& d = t_.Make();
  ASSERT_TRUE(d.Start("/U"));
  StallProbe probe(5);
  probe.on_tick = [&] {
    // Only ticks while the scanner reports running count, so the count proves the event loop
    // turned during the scan.
    if (d.program().scanner().running()) ++ticks_during_scan;
  };
  d.program().ClickScan(2);
  ASSERT_TRUE(t_.WaitForScan());
  EXPECT_EQ(d.program().scanner().job().scanned, 2001);
  EXPECT_GE(ticks_during_scan, 3) << "the event loop ran while the scan ran";
  std::printf("longest event-loop stall during the scan: %lld ms\n", static_cast<long long>(probe.longest_ms()));
}

TEST_F(UiTest, AMessageFromTheScanThreadIsShownOnTheWindowThreadAndAnswered) {
  Desktop& d = t_.Make();
  ASSERT_TRUE(d.Start("/U"));
  QThread* shown_on = nullptr;
  // The hook runs just before the box is shown. It records the thread that shows the box and makes
  // No the default button, which is the answer the reader gets back.
  d.messages().before_show = [&](QMessageBox& box) {
    shown_on = QThread::currentThread();
    box.setDefaultButton(QMessageBox::No);
    return true;
  };
  std::atomic<int> answer{-1};
  std::thread reader([&] {
    answer = static_cast<int>(d.messages().Show("a reader's question", "Warning !", MessageIcon::kWarning,
                                                 MessageButtons::kYesNo));
  });
  // RunUntil turns the test thread's event loop, which is where the box is shown while the reader
  // thread waits in Show.
  EXPECT_TRUE(TestDesktop::RunUntil([&] { return answer != -1; }));
  reader.join();
  EXPECT_EQ(shown_on, QThread::currentThread());
  EXPECT_EQ(answer, static_cast<int>(MessageAnswer::kNo));
}

TEST_F(UiTest, AFolderOpenedInTheFileManagerPopsUpTheProtectionWindow) {
  // Settings with protection on are saved before start, so the tray starts with protection on and
  // shows its notice.
  Settings s;
  s.Set(static_cast<int>(Option::kEnableProtection), 1);
  SaveSettings(t_.files(), std::string(TestDesktop::kAppFolder) + "\\Setting.ini", s);
  Desktop& d = t_.Make();
  ASSERT_TRUE(d.Start("/U"));
  EXPECT_EQ(d.tray().model().view().tooltip, "zefoRT-Protection, ZEFO Antivirus Plus v2.3");
  EXPECT_TRUE(d.tray().model().view().mnEP);
  EXPECT_TRUE(d.tray().notice().model().view().loaded) << "the stored option showed the notice";
  // Opening a folder URL through the fake shell stands for a folder opened in the file manager.
  t_.shell.Open("file:///C:/scan");
  ASSERT_TRUE(TestDesktop::RunUntil([&] { return d.protection_window().isVisible(); }));
  auto* list = d.protection_window().findChild<ResultListView*>("lvRTP");
  ASSERT_TRUE(TestDesktop::RunUntil([&] { return list->model()->rowCount() == 1; }));
  EXPECT_EQ(list->model()->index(0, 1).data().toString().toStdString(), t_.machine().drive_c() + "/scan/bad.bin");
  ButtonNamed(&d.protection_window(), "cClose")->click();
  EXPECT_FALSE(d.protection_window().isVisible());
  // Closing the protection window also empties the real-time detection list.
  EXPECT_EQ(d.program().lists().rtp.RowCount(), 0);
  // The tray switch turns protection off at once: a further folder is not checked.
  d.tray().on_menu("mnEP");
  EXPECT_FALSE(d.tray().model().view().mnEP);
  t_.shell.Open("file:///C:/scan");
  // Pending checks are drained first, so an empty list means the folder was not checked, not that
  // the check had yet to run.
  d.program().DrainRealTimeChecks();
  EXPECT_EQ(d.program().lists().rtp.RowCount(), 0);
}

TEST_F(UiTest, SettingBoxesGoThroughTheModel) {
  Desktop& d = t_.Make();
  ASSERT_TRUE(d.Start("/U"));
  d.main_window().OpenPage(Page::kSetting);
  QWidget* page = d.main_window().page(Page::kSetting);
  auto* ck7 = page->findChild<QCheckBox*>("ck7");
  auto* ck5 = page->findChild<QCheckBox*>("ck5");
  ASSERT_TRUE(ck7 && ck5);
  EXPECT_FALSE(ck5->isVisibleTo(page)) << "the context-menu box is hidden";
  // A click on ck7 changes the settings model at once; cmdSSet then saves and reports Done, and
  // protection becomes active.
  ck7->click();
  EXPECT_TRUE(d.program().settings().options().On(Option::kEnableProtection));
  EXPECT_TRUE(ck7->isChecked());
  ButtonNamed(page, "cmdSSet")->click();
  EXPECT_EQ(t_.shown, std::vector<std::string>{"Information !: Done !"});
  EXPECT_TRUE(d.program().protection_active());
  d.main_window().OpenPage(Page::kHome);
  EXPECT_TRUE(HasLabel(d.main_window().page(Page::kHome), " Protected"));
}

TEST_F(UiTest, TheScheduleBoxAddsAndRemovesThroughItsHooks) {
  std::vector<Schedule> made;
  // The schedule hooks work on an in-memory vector: add numbers entries 1, 2 and so on from the
  // vector's size, and remove erases by that id.
  t_.schedules.list = [&made] { return made; };
  t_.schedules.add = [&made](const Schedule& s, std::string*) {
    made.push_back(s);
    made.back().id = static_cast<int>(made.size());
    return true;
  };
  t_.schedules.remove = [&made](int id) {
    std::erase_if(made, [id](const Schedule& s) { return s.id == id; });
    return true;
  };
  Desktop& d = t_.Make();
  ASSERT_TRUE(d.Start("/U"));
  d.main_window().OpenPage(Page::kSetting);
  QWidget* page = d.main_window().page(Page::kSetting);
  auto* list = page->findChild<QListWidget*>("lstSched");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->item(0)->text(), "No scan is scheduled.");
  // The dialog, filled in as a user would: every Wednesday at 18:30, a Quick Scan.
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    // Repeat index 1 is weekly and day index 2 is Wednesday, so the stored rule reads
    // "weekly:Wed"; the target is left at its first entry, the Quick Scan.
    dialog->findChild<QComboBox*>("cbEvery")->setCurrentIndex(1);
    dialog->findChild<QComboBox*>("cbDay")->setCurrentIndex(2);
    dialog->findChild<QTimeEdit*>("teTime")->setTime(QTime(18, 30));
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  ButtonNamed(page, "cmdSchedAdd")->click();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].every, "weekly:Wed");
  EXPECT_EQ(made[0].time, "18:30");
  EXPECT_EQ(made[0].target, "quick");
  EXPECT_EQ(list->item(0)->text(), "Every Wed at 18:30: Quick Scan");
  list->setCurrentRow(0);
  ButtonNamed(page, "cmdSchedRemove")->click();
  EXPECT_TRUE(made.empty());
  EXPECT_EQ(list->item(0)->text(), "No scan is scheduled.");
}

TEST(ScheduleBoxTest, TheDialogsFieldsMakeASchedule) {
  // every is 0 for daily and 1 for weekly; day counts from Monday at 0, so 6 is Sunday; target is
  // 0 quick, 1 full and 2 a folder.
  struct Case {
    int every, day;
    const char* time;
    int target;
    const char* folder;
    const char* want;  // DescribeSchedule, or empty: refused
  } cases[] = {
      {0, -1, "02:30", 0, "", "Daily at 02:30: Quick Scan"},
      {1, 6, "23:59", 1, "", "Every Sun at 23:59: Full Scan"},
      {0, -1, "08:00", 2, "/home/ann/Downloads", "Daily at 08:00: /home/ann/Downloads"},
      {0, -1, "08:00", 2, "", ""},           // a folder scan without its folder
      {0, -1, "08:00", 2, "Downloads", ""},  // not an absolute path
      {1, -1, "08:00", 0, "", ""},           // weekly without its day
      {0, -1, "24:00", 0, "", ""},
  };
  for (const Case& c : cases) {
    Schedule s;
    std::string error;
    const bool ok = ScheduleFromChoices(c.every, c.day, c.time, c.target, c.folder, &s, &error);
    EXPECT_EQ(ok ? DescribeSchedule(s) : std::string(), c.want) << c.time << " " << c.folder;
    // A choice is accepted exactly when no error text was written.
    EXPECT_EQ(ok, error.empty()) << error;
  }
}

TEST_F(UiTest, WindowScansGoToTheHistoryAndScheduledScansEndInABalloon) {
  // mkdtemp fills in the X's in place, so the template must be a writable array.
  char dir[] = "/tmp/zefo-ui-history-XXXXXX";
  const std::string folder = mkdtemp(dir);
  t_.history_path = folder + "/history.sqlite";
  t_.schedules.list = [] { return std::vector<Schedule>(); };
  t_.schedules.add = [](const Schedule&, std::string*) { return true; };
  t_.schedules.remove = [](int) { return true; };
  Desktop& d = t_.Make();
  ASSERT_TRUE(d.Start("/U"));
  d.program().ClickScan(2);
  ASSERT_TRUE(t_.WaitForScan());
  // The history row may be written after WaitForScan returns, so the file is polled until it holds
  // a scan.
  ASSERT_TRUE(TestDesktop::RunUntil([&] { return !ScanHistory(t_.history_path).List().empty(); }));
  {
    ScanHistory history(t_.history_path);
    const std::vector<HistoryScan> scans = history.List();
    ASSERT_EQ(scans.size(), 1u);
    EXPECT_EQ(scans[0].kind, "window");
    EXPECT_EQ(scans[0].detected, 1u);
    EXPECT_EQ(scans[0].targets, std::vector<std::string>{t_.machine().drive_c() + "/scan"});
    // A schedule-kind row written by hand stands for a scheduled scan that finished elsewhere;
    // CheckScheduledScans turns it into a tray balloon.
    HistoryScan scheduled;
    scheduled.kind = "schedule";
    scheduled.start_ms = scheduled.end_ms = UnixMs();
    scheduled.scanned = 12, scheduled.detected = 0;
    history.Record(scheduled);
  }
  const int before = d.tray().model().view().balloons;
  d.CheckScheduledScans();
  TestDesktop::RunUntil([&] { return d.tray().model().view().balloons > before; }, 2000);
  EXPECT_EQ(d.tray().model().view().balloon_text, "Scheduled scan finished: 12 file[s] scanned, 0 threat[s] detected.");
  d.CheckScheduledScans();  // told once
  QCoreApplication::processEvents();
  EXPECT_EQ(d.tray().model().view().balloons, before + 1);

  // The Scan Area's button opens the history.
  MainWindow& w = d.main_window();
  w.OpenPage(Page::kScanner);
  d.program().scanner().OpenScannerPage();
  w.Refresh();
  ButtonNamed(w.page(Page::kScanner), "historyButton")->click();
  auto* scans = w.page(Page::kScanner)->findChild<QTreeWidget*>("historyScans");
  ASSERT_NE(scans, nullptr);
  EXPECT_TRUE(scans->isVisibleTo(w.page(Page::kScanner)));
  // Two rows: the window scan and the hand-written scheduled one.
  EXPECT_EQ(scans->topLevelItemCount(), 2);
  t_.Destroy();
  // The temporary folder is removed only after Destroy.
  std::system(("rm -rf '" + folder + "'").c_str());
}

TEST_F(UiTest, TheProcessListFiltersFitsItsColumnsAndShowsProgramsIcons) {
  t_.machine().Put("tools/painter.exe", IconProgramBytes());
  t_.machine().Put("tools/plain-program", "#!/bin/sh\n");
  Desktop& d = t_.Make();
  ASSERT_TRUE(d.Start("/U"));
  MainWindow& w = d.main_window();
  ButtonNamed(&w, "Tools")->click();
  auto* page = static_cast<ProcessPage*>(w.page(Page::kTools)->findChild<QWidget*>("processPage"));
  ASSERT_NE(page, nullptr);
  ResultList& list = d.program().lists().process;
  // The process list is cleared and filled by hand, so the rows do not depend on the host's
  // processes.
  list.Clear();
  const auto add = [&](const std::string& name, const std::string& pid, const std::string& path, bool kernel) {
    ListRow row;
    row.text = name;
    // The path is sub_items[7]; the model's column 0 holds the name, so the path appears in model
    // column 8.
    row.sub_items = {"0 value(s)", pid, "1", "False", "False", "False", "", path, "Unknow"};
    row.system_row = kernel;
    list.AddRow(row, 1 << 30);
  };
  add("kworker/0:1", "7", "", true);
  add("painter.exe", "1200", "C:\\tools\\painter.exe", false);
  add("a-program-with-a-name-longer-than-its-column", "1201", "C:\\tools\\plain-program", false);
  page->Refresh();
  ResultListView* view = page->list();
  EXPECT_TRUE(page->hide_kernel_threads()->isChecked()) << "kernel threads are hidden by default";
  // Three rows with kernel threads hidden by default leave two shown.
  EXPECT_EQ(view->shown_rows(), 2);
  page->hide_kernel_threads()->setChecked(false);
  ASSERT_EQ(view->shown_rows(), 3) << "the list as the process manager reads it";

  const QString long_name = "a-program-with-a-name-longer-than-its-column";
  EXPECT_GE(view->columnWidth(0), view->fontMetrics().horizontalAdvance(long_name)) << "fitted to its rows";
  EXPECT_GE(view->columnWidth(7), view->horizontalHeader()->fontMetrics().horizontalAdvance("Size [B]"));
  EXPECT_EQ(view->model()->index(1, 8).data().toString().toStdString(), t_.machine().drive_c() + "/tools/painter.exe");

  // The program's own icon, and the list's picture for a program without one.
  const auto picture = [&](int row) {
    return view->model()->index(row, 0).data(Qt::DecorationRole).value<QIcon>().pixmap(16, 16).toImage();
  };
  // The picture the list uses for a program without an icon of its own, to compare against each
  // row's icon.
  const QImage generic = Picture("program").pixmap(16, 16).toImage();
  EXPECT_NE(picture(1), generic);
  EXPECT_EQ(picture(2), generic);
  EXPECT_EQ(picture(0), generic) << "a kernel thread";

  page->hide_kernel_threads()->setChecked(true);
  EXPECT_EQ(view->shown_rows(), 2);
  EXPECT_TRUE(view->isRowHidden(0));
  struct Case {
    const char* filter;
    int shown;
  } cases[] = {{"PAINTER", 1}, {"1201", 1}, {"tools/", 2}, {"kworker", 0}, {"", 2}};
  for (const Case& c : cases) {
    page->filter()->setText(c.filter);
    EXPECT_EQ(view->shown_rows(), c.shown) << c.filter;
  }
  page->hide_kernel_threads()->setChecked(false);
  EXPECT_EQ(view->shown_rows(), 3);
  // A row added after the filter was set is filtered once Refresh runs.
  add("bash", "1300", "", false);  // a row that arrives later is filtered too
  page->filter()->setText("bash");
  page->Refresh();
  EXPECT_EQ(view->shown_rows(), 1);
}

TEST_F(UiTest, TheToolPagesShowTheStartupListAndApplyTheTweaks) {
  RegistryLayer reg(&t_.registry());
  const char* run = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  // A Run entry whose file exists reads back as "Optional" in column 5 of the startup list.
  reg.RegWriteString(RegistryRoot("HKCU"), run, "Worm", "C:\\windows\\temp\\w.exe");
  t_.machine().Put("windows/temp/w.exe", IconProgramBytes(0xC62828));
  const char* advanced = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
  // Hidden set to 2 reads back as a partially checked box, since the page draws value 2 that way.
  reg.RegWriteDword(RegistryRoot("HKCU"), advanced, "Hidden", 2);
  Desktop& d = t_.Make();
  ASSERT_TRUE(d.Start("/U"));
  MainWindow& w = d.main_window();
  ButtonNamed(&w, "Tools")->click();
  auto* tools = static_cast<QWidget*>(w.page(Page::kTools));
  QList<QPushButton*> nav = tools->findChildren<QPushButton*>("nav");
  nav[1]->click();
  // Showing the attribute page makes the program read the startup list.
  nav[1]->click();  // the attribute page: the startup list is read
  ASSERT_EQ(d.program().lists().startup.RowCount(), 1);
  EXPECT_EQ(d.program().lists().startup.Row(0).Column(5), "Optional") << "its file is there";
  auto* startup = tools->findChild<ResultListView*>("lvStartup");
  ASSERT_NE(startup, nullptr);
  EXPECT_TRUE(startup->isVisibleTo(tools));
  startup->Refresh();
  EXPECT_NE(startup->model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>().pixmap(16, 16).toImage(),
            Picture("program").pixmap(16, 16).toImage())
      << "the startup program's own icon";
  d.program().lists().startup.SetSelected(0, true);
  t_.answers = {QMessageBox::Ok};
  // mnDS, with Ok answered, moves the selected entry's value from the Run key to a key of the same
  // name ending in '-'.
  d.program().startup().MenuCommand("mnDS");
  EXPECT_EQ(reg.RegReadString(RegistryRoot("HKCU"), "Software\\Microsoft\\Windows\\CurrentVersion\\Run-", "Worm"),
            "C:\\windows\\temp\\w.exe");

  nav[1]->click();  // the registry tweaker: its boxes are read
  auto* hidden = tools->findChild<QCheckBox*>("Hidden");
  auto* cmd = tools->findChild<QCheckBox*>("DisableCMD");
  ASSERT_TRUE(hidden && cmd);
  EXPECT_EQ(hidden->checkState(), Qt::PartiallyChecked);
  // The box shows Checked because the page redraws it from what ClickBox stored.
  cmd->click();
  EXPECT_EQ(cmd->checkState(), Qt::Checked);
  t_.shown.clear();
  // Apply shows two messages: Ok answers the first, and Yes to the second, the restart question,
  // restarts the file manager once.
  t_.answers = {QMessageBox::Ok, QMessageBox::Yes};
  ButtonNamed(tools, "cSave")->click();
  EXPECT_EQ(reg.RegReadDword(RegistryRoot("HKCU"), "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System",
                             "DisableCMD"),
            1u);
  // Hidden, which was not clicked, keeps its value of 2.
  EXPECT_EQ(reg.RegReadDword(RegistryRoot("HKCU"), advanced, "Hidden"), 2u);
  ASSERT_EQ(t_.shown.size(), 2u);
  EXPECT_EQ(t_.shown[1], "ZEFO Antivirus Plus: Do you want to Restart Explorer to take the effect ?");
  EXPECT_EQ(t_.file_manager_restarts, 1);
}


TEST_F(UiTest, QuickScanWalksTheUsersDownloadsAndDesktopAfterItsThreeFolders) {
  const std::string user = "users/" + PrefixUserName() + "/";
  t_.machine().Put(user + "Documents/letter/bad.bin", TestDesktop::BadBytes());
  t_.machine().Put(user + "Downloads/bad.bin", TestDesktop::BadBytes());
  t_.machine().Put(user + "Desktop/bad.bin", TestDesktop::BadBytes());
  // A bad file in Music is not found, while those in the Quick Scan folders are found in the order
  // asserted below.
  t_.machine().Put(user + "Music/bad.bin", TestDesktop::BadBytes());  // not a Quick Scan folder
  Desktop& d = t_.Make();
  ASSERT_TRUE(d.Start("/U"));
  d.program().ClickScan(1);
  ASSERT_TRUE(t_.WaitForScan());
  std::vector<std::string> found;
  for (const ListRow& row : d.program().lists().mal.Rows()) found.push_back(row.Column(2));
  const std::string home = "C:\\users\\" + PrefixUserName() + "\\";
  EXPECT_EQ(found, (std::vector<std::string>{home + "Documents\\letter\\bad.bin", home + "Downloads\\bad.bin",
                                             home + "Desktop\\bad.bin"}))
      << "the documents folder, then Downloads, then Desktop";
  const ScannerView v = d.program().scanner().view();
  EXPECT_EQ(v.label4.text, "Scan Complete,");
  // After a finished scan, Stop, Pause and Skip are all disabled.
  EXPECT_FALSE(v.cmdStop.enabled || v.cmdPause.enabled || v.cmdSkip.enabled);
}

// A mouse event as the window system delivers it, to widget at a point of the window.
void Mouse(QWidget* widget, QEvent::Type type, const QPoint& window_point, Qt::MouseButtons buttons) {
  QWidget* window = widget->window();
  // The point is given in window coordinates and turned into the widget's own coordinates and
  // global screen coordinates.
  const QPoint local = widget->mapFrom(window, window_point);
  const QPoint global = window->mapToGlobal(window_point);
  // Move events carry no changed button, only the held buttons; presses and releases carry the
  // left button.
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, QPointF(local), QPointF(local), QPointF(global), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(widget, &e);
}

TEST_F(UiTest, ADragStartsOnlyOnTheWindowsOwnSurfacesAndEndsOnRelease) {
  Desktop& d = t_.Make();
  ASSERT_TRUE(d.Start("/U"));
  MainWindow& w = d.main_window();
  w.move(100, 100);
  const QPoint at = w.pos();
  // A click on a header control (press, release), then the mouse moves on: the window stays.
  QLabel* quarantine = nullptr;
  for (LinkLabel* l : w.findChildren<LinkLabel*>()) {
    if (l->text() == "Quarantine") quarantine = l;
  }
  ASSERT_NE(quarantine, nullptr);
  const QPoint on_link = quarantine->geometry().center();
  Mouse(quarantine, QEvent::MouseButtonPress, on_link, Qt::LeftButton);
  Mouse(quarantine, QEvent::MouseButtonRelease, on_link, Qt::NoButton);
  EXPECT_EQ(w.stack()->currentIndex(), static_cast<int>(Page::kQuarantine)) << "the click did what it does";
  // Moves with no button held after a completed click leave the window where it was.
  for (int dx : {20, 60, 120}) Mouse(&w, QEvent::MouseMove, on_link + QPoint(dx, 40), Qt::NoButton);
  EXPECT_EQ(w.pos(), at);
  EXPECT_FALSE(w.drag().armed());
  // Even a press on the control with the button still down does not drag.
  Mouse(quarantine, QEvent::MouseButtonPress, on_link, Qt::LeftButton);
  Mouse(&w, QEvent::MouseMove, on_link + QPoint(50, 50), Qt::LeftButton);
  EXPECT_EQ(w.pos(), at);
  Mouse(quarantine, QEvent::MouseButtonRelease, on_link, Qt::NoButton);

  // The background drags while the button is down, and the drag ends on release.
  QPoint background(300, 60);
  while (w.childAt(background) && background.x() < w.width()) background.rx() += 7;
  ASSERT_EQ(w.childAt(background), nullptr);
  Mouse(&w, QEvent::MouseButtonPress, background, Qt::LeftButton);
  // While the button is held the window follows the mouse: a 30 × 20 move shifts it by the same 30
  // × 20.
  Mouse(&w, QEvent::MouseMove, background + QPoint(30, 20), Qt::LeftButton);
  EXPECT_EQ(w.pos(), at + QPoint(30, 20));
  Mouse(&w, QEvent::MouseButtonRelease, background + QPoint(30, 20), Qt::NoButton);
  const QPoint moved = w.pos();
  Mouse(&w, QEvent::MouseMove, background + QPoint(90, 90), Qt::NoButton);
  EXPECT_EQ(w.pos(), moved);
  // A release that went elsewhere (a dialog opened in between): the next move without the
  // button ends the drag.
  Mouse(&w, QEvent::MouseButtonPress, background, Qt::LeftButton);
  Mouse(&w, QEvent::MouseMove, background + QPoint(10, 10), Qt::LeftButton);
  // A move with no button held after a press ends the drag, as when the release went to another
  // window.
  Mouse(&w, QEvent::MouseMove, background + QPoint(80, 80), Qt::NoButton);
  EXPECT_FALSE(w.drag().armed());
  const QPoint after = w.pos();
  Mouse(&w, QEvent::MouseMove, background + QPoint(120, 120), Qt::NoButton);
  EXPECT_EQ(w.pos(), after);

  // The program's icon is a drag surface too; a drag from it is no click on it.
  QWidget* icon = w.childAt(QPoint(30, 30));
  ASSERT_NE(icon, nullptr);
  Mouse(icon, QEvent::MouseButtonPress, QPoint(30, 30), Qt::LeftButton);
  EXPECT_FALSE(w.drag().moved_since_press());
  Mouse(icon, QEvent::MouseMove, QPoint(30, 30) + QPoint(25, 0), Qt::LeftButton);
  EXPECT_EQ(w.pos(), after + QPoint(25, 0));
  Mouse(icon, QEvent::MouseButtonRelease, QPoint(30, 30), Qt::NoButton);
  // moved_since_press stays true after the release, so the icon can tell that this press and
  // release were a drag and not a click.
  EXPECT_TRUE(w.drag().moved_since_press());
  EXPECT_FALSE(w.drag().armed());
}

TEST_F(UiTest, TheWindowGrowsFromItsDesignedSizeAndTheListsStretch) {
  Desktop& d = t_.Make();
  ASSERT_TRUE(d.Start("/U"));
  MainWindow& w = d.main_window();
  EXPECT_EQ(w.size(), QSize(713, 497));
  EXPECT_EQ(w.minimumSize(), QSize(713, 497));
  EXPECT_GT(w.maximumWidth(), 713) << "no longer of a fixed size";
  w.OpenPage(Page::kScanner);
  d.program().scanner().ClickForward();
  d.program().scanner().ClickForward();
  w.Refresh();
  auto* mal = w.page(Page::kScanner)->findChild<ResultListView*>("lvMal");
  ASSERT_NE(mal, nullptr);
  const int list_width = mal->width();
  QLabel* close_link = nullptr;
  for (LinkLabel* l : w.findChildren<LinkLabel*>()) {
    if (l->text() == "About ZEFO") close_link = l;
  }
  ASSERT_NE(close_link, nullptr);
  const int from_right = w.width() - close_link->x();
  w.resize(1100, 760);
  QCoreApplication::processEvents();
  // The page stack grows by exactly what the window grew: 566 + 1100 − 713 = 953 wide and 400 +
  // 760 − 497 = 663 high.
  EXPECT_EQ(w.stack()->width(), 566 + 1100 - 713);
  EXPECT_EQ(w.stack()->height(), 400 + 760 - 497);
  // The list widens by the window's growth, less up to 8 px.
  EXPECT_GE(mal->width(), list_width + 1100 - 713 - 8) << "the detection list takes the new room";
  EXPECT_EQ(w.width() - close_link->x(), from_right) << "the header's links keep to the right edge";
  w.resize(300, 200);
  // The minimum size keeps the window at 713 × 497 when asked for less.
  EXPECT_EQ(w.size(), QSize(713, 497)) << "never smaller than designed";
  // A list opens at its first column.
  mal->horizontalScrollBar()->setRange(0, 500);
  mal->horizontalScrollBar()->setValue(300);
  mal->hide();
  mal->show();
  // Hiding and showing the list puts its horizontal scroll bar back to 0.
  EXPECT_EQ(mal->horizontalScrollBar()->value(), 0);
}

TEST_F(UiTest, TheHomePageAndTheTraySayWhatReallyProtects) {
  Settings s;
  s.Set(static_cast<int>(Option::kEnableProtection), 1);
  SaveSettings(t_.files(), std::string(TestDesktop::kAppFolder) + "\\Setting.ini", s);
  // Without a file manager, protection switched on in the settings watches nothing, and the Home
  // page and tray say so.
  t_.has_file_manager = false;
  Desktop& d = t_.Make();
  ASSERT_TRUE(d.Start("/U"));
  MainWindow& w = d.main_window();
  w.Refresh();
  EXPECT_TRUE(HasLabel(&w, kNoFileManagerText)) << "the switch is on, but nothing is watched";
  EXPECT_FALSE(HasLabel(&w, " Protected"));
  TestDesktop::RunUntil([&] { return d.tray().tooltip().contains("No file manager"); }, 2000);
  EXPECT_TRUE(d.tray().tooltip().contains("No file manager")) << d.tray().tooltip().toStdString();
  // The scan service's on-access protection protects whatever the switch says.
  d.program().SetOnAccessActive(true);
  w.Refresh();
  EXPECT_FALSE(HasLabel(&w, kNoFileManagerText));
  TestDesktop::RunUntil([&] { return d.tray().tooltip().contains("scan service"); }, 2000);
  EXPECT_TRUE(d.tray().tooltip().contains("scan service"));
}

TEST_F(UiTest, WithAFileManagerTheSwitchsOwnTextsStay) {
  Settings s;
  s.Set(static_cast<int>(Option::kEnableProtection), 1);
  SaveSettings(t_.files(), std::string(TestDesktop::kAppFolder) + "\\Setting.ini", s);
  Desktop& d = t_.Make();
  ASSERT_TRUE(d.Start("/U"));
  d.main_window().Refresh();
  EXPECT_TRUE(HasLabel(&d.main_window(), " Protected"));
  EXPECT_FALSE(HasLabel(&d.main_window(), kNoFileManagerText));
}

TEST_F(UiTest, BalloonsAreDrawnInTheProgramsColours) {
  Desktop& d = t_.Make();
  ASSERT_TRUE(d.Start("/U"));
  d.tray().AddTrayIcon("tip");
  d.tray().Balloon("Protection Active", "Your PC is Protect", MessageIcon::kInformation);
  BalloonWindow& b = d.tray().balloon();
  EXPECT_TRUE(b.isVisible());
  EXPECT_EQ(b.title(), "Protection Active");
  EXPECT_EQ(b.text(), "Your PC is Protect");
  // Light text on the dark balloon: the text colour is far from the background's.
  const QImage image = b.grab().toImage();
  const QColor background = image.pixelColor(image.width() / 2, 3);
  for (QLabel* l : b.findChildren<QLabel*>()) {
    const QColor text = l->palette().color(QPalette::WindowText);
    // The text's lightness differs from the balloon background's by more than 120 on the 0 to 255
    // scale.
    EXPECT_GT(std::abs(text.lightness() - background.lightness()), 120) << l->text().toStdString();
  }
}

TEST_F(UiTest, DialogsAreDrawnDarkWithLightText) {
  // What the folder dialog and the schedule's Add dialog are made of, under the program's look.
  QDialog dialog;
  auto* label = new QLabel("Repeat", &dialog);
  auto* combo = new QComboBox(&dialog);
  combo->addItem("Every day");
  dialog.resize(300, 200);
  label->move(10, 10);
  combo->move(10, 40);
  dialog.ensurePolished();
  label->ensurePolished();
  combo->ensurePolished();
  const QImage image = dialog.grab().toImage();
  // The pixel at (250, 150) lies outside the label and the combo box, so it shows the dialog's own
  // surface.
  const QColor surface = image.pixelColor(250, 150);
  EXPECT_LT(surface.lightness(), 100) << "a dark dialog: " << surface.name().toStdString();
  EXPECT_GT(label->palette().color(QPalette::WindowText).lightness(), 180) << "light label text";
  EXPECT_LT(combo->palette().color(QPalette::Text).lightness(), 80) << "dark text in a light field";
  EXPECT_GT(QApplication::palette().color(QPalette::Base).lightness(), 200);
  EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 80);
}
}  // namespace
}  // namespace zefo::ui

int main(int argc, char** argv) {
  // The platform is set before QApplication is built, because the application picks its platform
  // when it is constructed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The theme is applied once for all tests, before any widget is made.
  zefo::ui::ApplyTheme(app);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

namespace zefo::ui {
namespace {

// A scan service that says its on-access protection runs and reports one detection to its
// subscriber.
class FakeService {
 public:
  // Listens on a local socket at path and answers two connections on its own thread. A request
  // containing ONACCESSSTATUS gets a status reply and its connection is closed. Any other request
  // gets a subscription reply followed by one detection line, the parts separated by NUL bytes,
  // and that connection is kept as the subscriber.
  explicit FakeService(const std::string& path) : path_(path) {
    listen_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // snprintf cuts the path short if it is longer than sun_path can hold.
    std::snprintf(addr.sun_path, sizeof(addr.sun_path), "%s", path.c_str());
    EXPECT_EQ(bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    listen(listen_, 4);
    thread_ = std::thread([this] {
      for (int i = 0; i < 2; ++i) {
        const int c = accept(listen_, nullptr, nullptr);
        if (c < 0) return;
        char buf[64] = {};
        // A single read of at most 63 bytes; a failed or empty read counts as an empty request,
        // which gets the subscriber's reply.
        const ssize_t n = recv(c, buf, sizeof(buf) - 1, 0);
        const std::string request(buf, n > 0 ? n : 0);
        const std::string reply = request.find("ONACCESSSTATUS") != std::string::npos
                                      ? std::string("on-access: on\nwatching: /tmp (file system)") + '\0'
                                      : std::string("SUBSCRIBED") + '\0' + "ONACCESS 1 reported 15:EICAR-Test-File" +
                                            "/tmp/zefo-ui-on-access/eicar.com" + '\0';
        send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
        if (request.find("ONACCESSSTATUS") != std::string::npos) close(c);
        else subscriber_ = c;
      }
    });
  }
  ~FakeService() {
    // Shutting down the listening socket makes a pending accept return an error, so the thread
    // ends and the join returns even if fewer than two clients came.
    shutdown(listen_, SHUT_RDWR);
    thread_.join();
    if (subscriber_ >= 0) close(subscriber_);
    close(listen_);
    unlink(path_.c_str());
  }

 private:
  std::string path_;
  int listen_ = -1, subscriber_ = -1;
  std::thread thread_;
};

TEST_F(UiTest, OnAccessDetectionOfTheServiceComesUpInTheProtectionWindow) {
  const std::string sock = t_.machine().prefix() + "/service.sock";
  FakeService service(sock);
  // The desktop is pointed at the fake service's socket before it is made.
  t_.service_socket = sock;
  Desktop& d = t_.Make();
  ASSERT_TRUE(d.Start("/U %1"));
  ASSERT_TRUE(TestDesktop::RunUntil([&] { return d.program().lists().rtp.RowCount() == 1; }, 10000));
  const ListRow& row = d.program().lists().rtp.Row(0);
  EXPECT_EQ(row.Column(1), "EICAR-Test-File");
  // The reported file appears in the machine's path form, as the program's file system converts
  // it.
  EXPECT_EQ(row.Column(2), d.program().files().fs()->ToMachinePath("/tmp/zefo-ui-on-access/eicar.com"));
  EXPECT_TRUE(d.protection_window().isVisible());
  EXPECT_TRUE(TestDesktop::RunUntil([&] { return d.program().on_access_active(); }, 5000));
  EXPECT_TRUE(d.tray().model().view().mnEP) << "Enable Protection shows the service's protection";
  t_.Destroy();
}

}  // namespace
}  // namespace zefo::ui
