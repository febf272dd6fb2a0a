/*
 * Drives whole Program instances end to end against fake file system, shell windows, processes and
 * message boxes. The fixture seeds a small test tree and an AppFolder whose database names the
 * fingerprint of bad.bin, and each test calls Start with a command line, then works the returned
 * Program through its public clicks, ticks and hand-overs. The environment hooks record URLs, scan
 * summaries and detection actions into fixture vectors, which the tests then compare. Several
 * tests rewrite Setting.ini or the fake files before Start, because the program reads them only
 * during start-up.
 */
#include "app/program.h"

#include <gtest/gtest.h>

#include "app/app_test_support.h"
#include "core/file_helpers.h"
#include "platform/fake/fake_file_system.h"
#include "platform/fake/fake_processes.h"
#include "platform/fake/fake_shell_windows.h"
#include "protect/validate_path.h"
#include "signatures/fingerprint.h"

namespace zefo {
namespace {

// The AppFolder that Start hands the program; the database, Setting.ini, Links.ini and the
// Quarantine folder are all looked up beneath it.
constexpr char kApp[] = "C:\\app";
// The only file whose bytes the seeded database names, so it is the only expected detection in
// C:\t.
constexpr char kBad[] = "C:\\t\\bad.bin";

// A machine with an AppFolder (database naming C:\t\bad.bin, settings file) and a test tree.
class ProgramTest : public ::testing::Test {
 protected:
  // The fingerprint is taken through the same FileAccess the program later uses, so the database
  // record matches bad.bin's exact bytes while good.txt and good2.txt match nothing. The record
  // also carries the date the About page shows and the name Test.Bad, and default settings are
  // written so that Setting.ini exists unless a test deletes it.
  ProgramTest() : files_(&fs_) {
    fs_.PutFile(kBad, std::string(600, 'q') + "harmless test bytes");
    fs_.PutFile("C:\\t\\good.txt", "hello");
    fs_.PutFile("C:\\t\\sub\\good2.txt", "hello again");
    const int32_t h = OpenFileForRead(files_, kBad);
    const std::string fp = SampleFingerprint(files_, h);
    CloseFile(files_, h);
    fs_.PutFile(std::string(kApp) + "\\VirDb\\db1.dbC", "XXXXXXXX24-01-2015X\rX" + fp + ":Test.Bad\r");
    WriteSettings(Settings());
  }

  // Overwrites Setting.ini; it must run before Start to affect a program, since settings are
  // loaded in the start sequence.
  void WriteSettings(const Settings& s) { SaveSettings(files_, std::string(kApp) + "\\Setting.ini", s); }

  // Each call builds a new Program and assigns it to program_, which destroys the one from any
  // earlier Start, so a returned reference is good only until the next Start. The today hook reads
  // today_ when called, which lets a test move the date after start-up.
  Program& Start(const std::string& arguments) {
    ProgramEnvironment env;
    env.shell_windows = shell_.factory();
    env.processes = &processes_;
    env.fs = &fs_;
    env.app_folder = kApp;
    env.messages = &messages_;
    env.protection_ui = &ui_;
    env.today = [this] { return today_; };
    // Every custom scan (ClickScan(2)) therefore walks C:\t: bad.bin, good.txt and sub\good2.txt.
    env.pick_scan_folder = [] { return std::string("C:\\t"); };
    env.open_url = [this](const std::string& url) { opened_.push_back(url); };
    env.scan_ended = [this](const ScanSummary& s) { summaries_.push_back(s); };
    env.detection_action = [this](const std::string& path, const std::string& action) {
      actions_.push_back(path + " " + action);
    };
    program_ = std::make_unique<Program>(env);
    program_->Main(arguments);
    return *program_;
  }

  // Column 2 of the detection list holds the file path.
  std::vector<std::string> DetectedPaths() {
    std::vector<std::string> r;
    for (const ListRow& row : program_->lists().mal.Rows()) r.push_back(row.Column(2));
    return r;
  }

  FakeFileSystem fs_;
  FakeShell shell_;
  FakeProcesses processes_;
  FileAccess files_;
  ScriptedMessages messages_;
  RecordingProtectionUi ui_;
  CivilDate today_{2026, 3, 1};
  std::vector<std::string> opened_;
  std::vector<ScanSummary> summaries_;
  std::vector<std::string> actions_;
  std::unique_ptr<Program> program_;
};

TEST_F(ProgramTest, ContextMenuStartScansListedPathsAtOnce) {
  // The switch is matched in either case; each path must end with a bar, and C:\t\sub holds only
  // good2.txt, so bad.bin is the one detection.
  for (const char* sw : {"/S ", "/s "}) {
    Program& p = Start(std::string(sw) + kBad + "|C:\\t\\sub|");
    EXPECT_EQ(p.mode(), StartMode::kContextMenu);
    EXPECT_FALSE(p.splash().shown);
    EXPECT_TRUE(p.window().view().shown);
    EXPECT_EQ(DetectedPaths(), std::vector<std::string>{kBad});
    EXPECT_FALSE(p.scanner().running());
    EXPECT_EQ(p.scanner().view().label3.text, "THREAT DETECTED!!!");
    EXPECT_TRUE(messages_.shown.empty());
    // A second Start builds a fresh Program, so four columns here mean the layout was not added
    // twice.
    EXPECT_EQ(p.lists().mal.layout().columns.size(), 4u) << "columns laid out once";
  }
}

// The scan page ends on the detections when something was found and on the report when nothing
// was, with Back enabled in both cases.
TEST_F(ProgramTest, ContextMenuStartShowsTheReportThenTheDetections) {
  struct Case {
    std::string paths;
    ScanSubPage page;
  } cases[] = {
      {std::string(kBad) + "|", ScanSubPage::kMalwareDetect},
      {"C:\\t\\good.txt|", ScanSubPage::kCurrentReport},
  };
  for (const Case& c : cases) {
    Program& p = Start("/S " + c.paths);
    EXPECT_EQ(p.window().view().page, Page::kScanner) << c.paths;
    EXPECT_EQ(p.scanner().view().sub_page, c.page) << c.paths;
    EXPECT_TRUE(p.scanner().view().cmdBack.enabled);
  }
}

// Four splash ticks finish the background sequence (see
// BackgroundStartRunsTheTimedSplashSequence); before that the hand-over is refused and returns
// false.
TEST_F(ProgramTest, ALaterStartIsHandedToTheRunningProgram) {
  Program& p = Start("");
  EXPECT_FALSE(p.HandOver("/U")) << "the background start has not loaded the database yet";
  for (int i = 0; i < 4; ++i) p.TickSplash();
  ASSERT_FALSE(p.window().view().shown);
  EXPECT_TRUE(p.HandOver("/U"));
  EXPECT_TRUE(p.window().view().shown);
  EXPECT_EQ(p.window().view().page, Page::kHome);

  // "/S": the pieces that are there are scanned, one that is not is said once, and the
  // program goes on.
  EXPECT_TRUE(p.HandOver(std::string("/S C:\\nowhere|C:\\gone|") + kBad + "|"));
  // Two missing paths give a single message, not one each, and the existing bad.bin is still
  // scanned.
  EXPECT_FALSE(p.ended());
  EXPECT_EQ(messages_.shown, std::vector<std::string>{"Error !: Can't Scan File or Folder !\r\nInvalid or Protected !"});
  EXPECT_EQ(DetectedPaths(), std::vector<std::string>{kBad});
  EXPECT_EQ(p.scanner().view().sub_page, ScanSubPage::kMalwareDetect);
  EXPECT_EQ(p.scanner().view().label3.text, "THREAT DETECTED!!!");
  // A second hand-over starts a new scan whose detection list replaces the first one's rows.
  EXPECT_TRUE(p.HandOver("/S C:\\t\\good.txt|"));
  EXPECT_TRUE(DetectedPaths().empty()) << "a new scan's list";
  EXPECT_EQ(p.scanner().view().sub_page, ScanSubPage::kCurrentReport);
  EXPECT_TRUE(p.HandOver("")) << "a background start adds nothing";
}

// Unlike a missing database, a database that exists but fails to open leaves the program running
// with zero signatures, in both window and context-menu starts.
TEST_F(ProgramTest, ADatabaseThatCannotBeReadIsSaidAndTheProgramGoesOn) {
  fs_.fail_hook = [](const std::string& op, const std::string& path) {
    return op == "open" && path.find("db1.dbC") != std::string::npos;
  };
  for (const char* arguments : {"/U", "/S C:\\t|"}) {
    messages_.shown.clear();
    Program& p = Start(arguments);
    EXPECT_FALSE(p.ended()) << arguments;
    EXPECT_TRUE(p.window().view().shown);
    EXPECT_EQ(messages_.shown, std::vector<std::string>{std::string("ZEFO Error !: ") + kUnreadableDatabaseMessage});
    EXPECT_EQ(p.settings().home().lbl.text, kUnreadableDatabaseLabel);
    EXPECT_EQ(p.about().lDB.text, "0");
  }
}

// The text after "/S " is split on bars and only bar-terminated pieces count, so a lone path is
// dropped and the scan finds nothing.
TEST_F(ProgramTest, ContextMenuPathWithoutItsBarIsNotScanned) {
  Program& p = Start(std::string("/S ") + kBad);
  EXPECT_TRUE(DetectedPaths().empty());
  EXPECT_EQ(p.scanner().view().label3.text, "NO THREAT FOUND.");
}

TEST_F(ProgramTest, WindowStartShowsMainWindowWithoutScan) {
  // The stray "%1" after the switch is ignored. The About page's "1" and the date come from the
  // single record the fixture wrote.
  Program& p = Start("/U %1");
  EXPECT_EQ(p.mode(), StartMode::kWindow);
  EXPECT_TRUE(p.window().view().shown);
  EXPECT_FALSE(p.splash().loaded) << "unloaded at the end of the loading sequence";
  EXPECT_FALSE(p.scanner().running());
  EXPECT_EQ(p.about().lDB.text, "1");
  EXPECT_EQ(p.about().lDate.text, "24-01-2015");
  EXPECT_EQ(p.settings().home().lbl.text, "24-01-2015");
  EXPECT_EQ(p.lists().vir_lst.RowCount(), 1);
  EXPECT_EQ(p.lists().vir_lst.Row(0).text, "Test.Bad");
  // With no scan running, closing only hides the window and asks nothing.
  EXPECT_EQ(p.RequestClose(), CloseOutcome::kHide) << "no scan runs: no question";
  EXPECT_TRUE(messages_.shown.empty());
  EXPECT_TRUE(fs_.GetAttributes("C:\\app\\Quarantine") & attr::kDirectory);
}

// Option 7 is stored as 1, which turns real-time protection on at start-up.
TEST_F(ProgramTest, BackgroundStartRunsTheTimedSplashSequence) {
  Settings s;
  s.Set(7, 1);
  WriteSettings(s);
  Program& p = Start("");
  EXPECT_EQ(p.mode(), StartMode::kBackground);
  EXPECT_TRUE(p.splash().shown && p.splash().tm && !p.splash().topmost);
  EXPECT_FALSE(p.main_loaded());
  // Tick one loads configuration and the hidden main window at 5%, tick two reaches 100%, tick
  // three hides the splash, and tick four unloads it and clears the notice.
  p.TickSplash();
  EXPECT_EQ(p.splash().label8.text, "Loading Configuration Database [5 %]");
  EXPECT_EQ(p.splash().pbSplash.value, 5);
  EXPECT_TRUE(p.main_loaded());
  EXPECT_FALSE(p.window().view().shown) << "loaded hidden";
  EXPECT_EQ(p.about().lDB.text, "1");
  EXPECT_TRUE(ui_.Saw("notice: Real Time Protection ON")) << "the stored option changed the box";
  EXPECT_TRUE(ui_.Saw("balloon: Protection Active: Your PC is Protect"));
  EXPECT_TRUE(p.protection_active());
  p.TickSplash();
  EXPECT_EQ(p.splash().label8.text, "Starting User Infterfaces [100 %]");
  EXPECT_EQ(p.splash().pbSplash.text, "100%");
  p.TickSplash();
  EXPECT_FALSE(p.splash().shown);
  EXPECT_TRUE(p.splash().loaded);
  p.TickSplash();
  EXPECT_FALSE(p.splash().loaded);
  EXPECT_EQ(ui_.calls.back(), "notice: ");
  EXPECT_TRUE(messages_.shown.empty()) << "no wasn't-found warning in this mode";
}

// Default settings leave protection off, so neither notice is shown and the home page says Not
// Protected.
TEST_F(ProgramTest, StoredProtectionOffShowsNoNotice) {
  Program& p = Start("/U");
  EXPECT_FALSE(ui_.Saw("notice: Real Time Protection ON"));
  EXPECT_FALSE(ui_.Saw("notice: Real Time Protection OFF"));
  EXPECT_EQ(p.settings().home().lbSec.text, "Not Protected");
  EXPECT_TRUE(p.settings().home().jcbutton9);
}

// Each case deletes one AppFolder file, starts, and puts the file back. Only a context-menu start
// survives a missing Setting.ini, and it falls back to default settings; a missing database ends
// every start mode, with a different wording for "/S".
TEST_F(ProgramTest, MissingFilesEndStartUpWithTheirMessages) {
  struct Case {
    const char* missing;
    const char* arguments;
    const char* message;
    bool ends;
  } cases[] = {
      {"\\VirDb\\db1.dbC", "/U", "ZEFO Error !: Sorry, Database Virus Not Found", true},
      {"\\VirDb\\db1.dbC", "", "ZEFO Error !: Sorry, Database Virus Not Found", true},
      {"\\VirDb\\db1.dbC", "/S C:\\t|", "ZEFO Error !: Database Virus Not Found !", true},
      {"\\Setting.ini", "/U", "ZEFO Error !: Sorry, File Component Not Found", true},
      {"\\Setting.ini", "", "ZEFO Error !: Sorry, File Component Not Found", true},
      {"\\Setting.ini", "/S C:\\t|", "ZEFO: \"Setting.ini\"wasn't found\r\nZEFO will use Default Setting", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.missing) + " with '" + c.arguments + "'");
    std::string saved;
    const std::string path = std::string(kApp) + c.missing;
    ASSERT_TRUE(fs_.GetFile(path, &saved));
    fs_.DeleteFile(path);
    messages_.shown.clear();
    Program& p = Start(c.arguments);
    ASSERT_FALSE(messages_.shown.empty());
    EXPECT_EQ(messages_.shown.front(), c.message);
    EXPECT_EQ(p.ended(), c.ends);
    EXPECT_EQ(p.window().view().shown, !c.ends);
    fs_.PutFile(path, saved);
  }
}

// A database file carrying the hidden attribute counts as failed, just as a missing one does.
TEST_F(ProgramTest, HiddenDatabaseFileFailsTheSplashCheck) {
  std::string db;
  fs_.GetFile("C:\\app\\VirDb\\db1.dbC", &db);
  fs_.PutFile("C:\\app\\VirDb\\db1.dbC", db, attr::kHidden);
  EXPECT_TRUE(Start("/U").ended());
}

// Start-up happens on 2026-03-01 (the fixture's today_). Activation on 03-12 or on a date before
// start-up shows no update button, while 03-13 shows it together with the reminder balloon.
TEST_F(ProgramTest, UpdateReminderOnActivation) {
  Program& p = Start("/U");
  today_ = {2026, 3, 12};
  p.ActivateMainWindow();
  EXPECT_FALSE(p.settings().home().cmdUpdate);
  today_ = {2026, 1, 20};
  p.ActivateMainWindow();
  EXPECT_FALSE(p.settings().home().cmdUpdate);
  today_ = {2026, 3, 13};
  p.ActivateMainWindow();
  EXPECT_TRUE(p.settings().home().cmdUpdate && p.settings().home().picture4 && !p.settings().home().picwang);
  EXPECT_TRUE(ui_.Saw("balloon: ZEFO Antivirus Plus Update Remember: ZEFO Antivirus Plus v2.4 Ready to Download... , "
                      "Hope Delete Then Check in ZEFO Website"));
  p.ClickWebLink(WebLink::kDownload);
  EXPECT_EQ(messages_.shown.back(), ":  A Long Version Hope Delete And Download New Version ");
  EXPECT_EQ(opened_, std::vector<std::string>{p.links().download});
}

// Three files are scanned and one is infected. Quarantining the checked row deletes bad.bin, and
// restoring the selected quarantine row brings it back and empties that list.
TEST_F(ProgramTest, CustomScanThenQuarantineAndRestoreFromThePages) {
  Program& p = Start("/U");
  p.OpenPage(Page::kScanner);
  p.ClickScan(2);
  ScannerView v = p.scanner().view();
  EXPECT_EQ(v.lScanned.text, "3 File[s]");
  EXPECT_EQ(v.lInFile.text, "1 File[s]");
  EXPECT_EQ(v.label3.text, "THREAT DETECTED!!!");
  EXPECT_EQ(p.scanner().job().custom_folder, "C:\\t");

  p.lists().mal.SetChecked(0, true);
  p.ClickDetectionCommand("jcbutton3");  // Quarantine Cheked
  EXPECT_EQ(p.lists().mal.Row(0).Column(4), "Moved To Qurantine");
  EXPECT_EQ(p.scanner().view().lInFile.text, "0 File[s]");
  EXPECT_FALSE(FileExists(fs_, kBad));

  p.OpenPage(Page::kQuarantine);
  ASSERT_EQ(p.lists().quar.RowCount(), 1);
  EXPECT_EQ(p.lists().quar.Row(0).Column(2), kBad);
  p.lists().quar.SetSelected(0, true);
  p.ClickQuarantineCommand(QuarantineCommand::kRestoreSelected);
  EXPECT_TRUE(FileExists(fs_, kBad));
  EXPECT_EQ(p.lists().quar.RowCount(), 0);
}

// locked.txt fails to open, so four files are counted as scanned. It is listed once as skipped
// with the reason Unreadable, and it never becomes a detection.
TEST_F(ProgramTest, AScanTellsItsSummaryListsWhatItCouldNotFinishAndTellsActionsLater) {
  fs_.PutFile("C:\\t\\locked.txt", "secret");
  fs_.fail_hook = [](const std::string& op, const std::string& path) { return op == "open" && path == "C:\\t\\locked.txt"; };
  Program& p = Start("/U");
  p.OpenPage(Page::kScanner);
  p.ClickScan(2);
  ASSERT_EQ(summaries_.size(), 1u);
  const ScanSummary& s = summaries_[0];
  EXPECT_EQ(s.targets, std::vector<std::string>{"C:\\t"});
  EXPECT_EQ(s.scanned, 4u);
  EXPECT_LE(s.start_ms, s.end_ms);
  ASSERT_EQ(s.detections.size(), 1u);
  EXPECT_EQ(s.detections[0].name, "Test.Bad");
  EXPECT_EQ(s.detections[0].path, kBad);
  // The file that could not be read is not a detection, and is listed beside them.
  EXPECT_EQ(s.skipped, 1u);
  ASSERT_EQ(p.lists().skipped.RowCount(), 1);
  EXPECT_EQ(p.lists().skipped.Row(0).Column(1), "Unreadable");
  EXPECT_EQ(p.lists().skipped.Row(0).Column(2), "C:\\t\\locked.txt");
  EXPECT_EQ(p.scanner().view().lSkipped.text, "1 File[s]");
  EXPECT_EQ(p.lists().mal.RowCount(), 1);

  p.lists().mal.SetChecked(0, true);
  p.ClickDetectionCommand("jcbutton3");
  p.OpenPage(Page::kQuarantine);
  p.lists().quar.SetSelected(0, true);
  p.ClickQuarantineCommand(QuarantineCommand::kRestoreSelected);
  // Detection actions arrive through the detection_action hook in the order they happen:
  // quarantine first, then restore.
  EXPECT_EQ(actions_, (std::vector<std::string>{std::string(kBad) + " quarantined", std::string(kBad) + " restored"}));

  // A new scan begins its list afresh; the history page is reached from the Scan Area only.
  fs_.fail_hook = nullptr;
  p.OpenPage(Page::kScanner);
  p.ClickScan(2);
  EXPECT_EQ(p.lists().skipped.RowCount(), 0);
  p.scanner().OpenScannerPage();
  p.scanner().OpenHistory();
  EXPECT_EQ(p.scanner().view().lScan.text, "Scan History");
  EXPECT_FALSE(p.scanner().view().cmdForward.enabled);
  p.scanner().ClickBack();
  EXPECT_EQ(p.scanner().view().sub_page, ScanSubPage::kScanArea);
}

// Builds its own environment so the folder dialog can reach the program. self is set before Main,
// and the dialog lambda only runs inside ClickScan, so it never sees a null pointer.
TEST_F(ProgramTest, RealTimeChecksPostedDuringAScanAllRun) {
  for (int i = 0; i < 20; ++i) fs_.PutFile("C:\\rt" + std::to_string(i) + "\\bad.bin", std::string(600, 'q') + "harmless test bytes");
  ProgramEnvironment env;
  env.fs = &fs_;
  env.app_folder = kApp;
  env.messages = &messages_;
  Program* self = nullptr;
  // The scan's folder dialog posts the real-time checks: they arrive while the scan runs.
  env.pick_scan_folder = [&self] {
    for (int i = 0; i < 20; ++i) self->CheckFolderRealTime("C:\\rt" + std::to_string(i));
    return std::string("C:\\t");
  };
  program_ = std::make_unique<Program>(env);
  self = program_.get();
  program_->Main("/U");
  program_->ClickScan(2);
  // The 20 checks queued during the scan all run after draining: 20 real-time rows from the C:\rt
  // folders, plus the scan's single row.
  program_->DrainRealTimeChecks();
  EXPECT_EQ(program_->lists().rtp.RowCount(), 20);
  EXPECT_EQ(program_->lists().mal.RowCount(), 1);
}

// All 2000 files hold the detected bytes. Navigating to C:\t before C:\big is done must not cut
// the first check short, so the count is 2000 plus bad.bin.
TEST_F(ProgramTest, AWindowThatNavigatesAwayStillGetsItsWholeFolderChecked) {
  Settings s;
  s.Set(7, 1);  // real-time protection on
  WriteSettings(s);
  const std::string bytes = std::string(600, 'q') + "harmless test bytes";
  for (int i = 0; i < 2000; ++i) fs_.PutFile("C:\\big\\f" + std::to_string(i) + ".bin", bytes);
  Program& p = Start("/U");
  auto w = shell_.Open(ShellLocationUrl("C:\\big"));
  w->Navigate(ShellLocationUrl("C:\\t"));  // while C:\big is being checked
  shell_.Close(w);
  p.DrainRealTimeChecks();
  EXPECT_EQ(p.lists().rtp.RowCount(), 2001) << "every file of C:\\big, then C:\\t's";
}

// With protection stored on, the tray shows the tooltip that was set first, and Minimise later
// changes it. The context-menu start is given a fresh UI recorder, so its tooltip is the one set
// when its icon was first added.
TEST_F(ProgramTest, TrayIconKeepsItsFirstTooltipAndTheContextMenuStartAddsNone) {
  Settings s;
  s.Set(7, 1);
  WriteSettings(s);
  Program& p = Start("/U");
  EXPECT_TRUE(ui_.tray.view().shown);
  EXPECT_EQ(ui_.tray.view().tooltip, "zefoRT-Protection, ZEFO Antivirus Plus v2.3")
      << "the add of the option's reaction was refused";
  EXPECT_TRUE(ui_.tray.view().mnEP);
  p.Minimise();
  EXPECT_EQ(ui_.tray.view().tooltip, "zefoRT-Protection, ZEFO Antivirus Plus 2015 v2.3");

  ui_ = RecordingProtectionUi();
  Program& cm = Start("/S C:\\t\\good.txt|");
  EXPECT_EQ(ui_.tray.view().tooltip, "ZEFO Real Time - Protection is ON") << "the first change added the icon";
  (void)cm;
}

// A window opened before start-up is not checked until it navigates. The protection window's Close
// button hides it and empties the real-time list.
TEST_F(ProgramTest, OpeningAFolderInTheFileManagerChecksItAndPopsUpTheProtectionWindow) {
  Settings s;
  s.Set(7, 1);
  WriteSettings(s);
  auto early = shell_.Open(ShellLocationUrl("C:\\t"));  // open before start-up: not scanned
  Program& p = Start("/U");
  p.DrainRealTimeChecks();
  EXPECT_EQ(p.lists().rtp.RowCount(), 0);
  auto w = shell_.Open(ShellLocationUrl("C:\\t"));
  p.DrainRealTimeChecks();
  ASSERT_EQ(p.lists().rtp.RowCount(), 1);
  EXPECT_EQ(p.lists().rtp.Row(0).Column(2), kBad);
  EXPECT_TRUE(p.protection_window().view().shown && p.protection_window().view().topmost);
  p.ClickProtectionCommand(ProtectionCommand::kClose);
  EXPECT_FALSE(p.protection_window().view().shown);
  EXPECT_EQ(p.lists().rtp.RowCount(), 0);

  // The tray's Enable Protection item toggles the switch, so a first click turns protection off
  // and a second turns it back on.
  p.ClickTrayMenu(TrayCommand::kEnableProtection);  // switched off from the tray: nothing is checked
  EXPECT_FALSE(p.protection_active());
  early->Navigate(ShellLocationUrl("C:\\t"));
  w->Navigate(ShellLocationUrl("C:\\t"));
  p.DrainRealTimeChecks();
  EXPECT_EQ(p.lists().rtp.RowCount(), 0);
  p.ClickTrayMenu(TrayCommand::kEnableProtection);
  EXPECT_TRUE(p.protection_active());
  early->Navigate(ShellLocationUrl("C:\\t"));
  p.DrainRealTimeChecks();
  EXPECT_EQ(p.lists().rtp.RowCount(), 1) << "a navigation in the window open before start-up";
  // Quarantine All deletes the detected file and hides the window.
  p.ClickProtectionCommand(ProtectionCommand::kQuarantineAll);
  EXPECT_FALSE(FileExists(fs_, kBad));
  EXPECT_FALSE(p.protection_window().view().shown);
}

TEST_F(ProgramTest, NewRemovableDiskBecomesTheCustomScansTarget) {
  Program& p = Start("/U");
  p.RequestClose();  // hidden to the tray
  fs_.AddDrive('E', DriveType::kRemovable);
  fs_.PutFile("E:\\bad.bin", std::string(600, 'q') + "harmless test bytes");
  p.TickRemovableDisks();
  EXPECT_TRUE(ui_.Saw("balloon: Information: New Removeable Disk Detected"));
  EXPECT_TRUE(p.window().view().shown);
  EXPECT_EQ(p.scanner().pending_target(), "E:\\");
  p.ClickScan(2);
  EXPECT_EQ(DetectedPaths(), std::vector<std::string>{"E:\\bad.bin"});
  EXPECT_EQ(p.scanner().pending_target(), "") << "the report empties it";
}

// The scripted No keeps the program running; the second exit, with no scripted answer left, ends
// it and removes the tray icon.
TEST_F(ProgramTest, ExitFromTheTrayAsksFirst) {
  Program& p = Start("/U");
  messages_.answers = {MessageAnswer::kNo};
  p.ClickTrayMenu(TrayCommand::kExit);
  EXPECT_FALSE(p.ended());
  p.ClickTrayMenu(TrayCommand::kExit);
  EXPECT_TRUE(p.ended());
  EXPECT_EQ(messages_.shown.back(), "Warning !: Are you sure want to exit ?");
  EXPECT_FALSE(ui_.tray.view().shown);
}

TEST_F(ProgramTest, ProcessScanFindsARunningDetectedProgram) {
  // Process 7 runs bad.bin and loads it as a module, while process 8 runs good.txt. That makes
  // four files scanned, bad.bin reported twice, and paths lowercased.
  processes_.Add(7, kBad, {kBad, "C:\\t\\good.txt"});
  processes_.Add(8, "C:\\t\\good.txt");
  Program& p = Start("/U");
  p.ClickScan(3);
  EXPECT_EQ(DetectedPaths(), (std::vector<std::string>{"c:\\t\\bad.bin", "c:\\t\\bad.bin"}))
      << "the program file and its image, in lower case";
  const ScannerView v = p.scanner().view();
  EXPECT_EQ(v.lScanned.text, "4 File[s]");
  EXPECT_EQ(v.pScan.maximum, 4);
  EXPECT_EQ(v.label3.text, "THREAT DETECTED!!!");
}

// The drive list holds the C: drive and the added E:. Locking only the checked row changes its
// status, and unlocking reverses it.
TEST_F(ProgramTest, DiskLockPageLocksTheTickedDrives) {
  fs_.AddDrive('E', DriveType::kRemovable);
  Program& p = Start("/U");
  p.OpenPage(Page::kTools);
  p.window().ClickNextTool();
  ASSERT_EQ(p.lists().dlock.RowCount(), 2);
  EXPECT_EQ(p.lists().dlock.Row(1).text, "E:\\");
  EXPECT_EQ(p.lists().dlock.Row(1).Column(2), "UnProtected");
  p.lists().dlock.SetChecked(1, true);
  p.ClickLockCommand(LockCommand::kLock);
  EXPECT_EQ(messages_.shown.back(), "ZEFO Antivirus Plus: Finish !");
  EXPECT_EQ(p.lists().dlock.Row(1).Column(2), "Protected By ZEFO Antivirus Plus");
  EXPECT_EQ(p.lists().dlock.Row(0).Column(2), "UnProtected");
  p.lists().dlock.SetChecked(1, true);
  p.ClickLockCommand(LockCommand::kUnlock);
  EXPECT_EQ(p.lists().dlock.Row(1).Column(2), "UnProtected");
}

// The https address from Links.ini opens as given, but the file: address is refused and the
// built-in social link opens instead.
TEST_F(ProgramTest, WebLinksComeFromTheLinksFileAndOnlyWebAddressesOpen) {
  fs_.PutFile("C:\\app\\Links.ini", "site=https://example.org/zefo\nsocial=file:///etc/passwd\n");
  Program& p = Start("/U");
  p.ClickWebLink(WebLink::kSite);
  p.ClickWebLink(WebLink::kSocial);
  EXPECT_EQ(opened_, (std::vector<std::string>{"https://example.org/zefo", WebLinks().social}));
}

}  // namespace
}  // namespace zefo
