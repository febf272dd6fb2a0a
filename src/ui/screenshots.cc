// zefo-screenshots OUT_DIR SAMPLES_DIR DATABASE [SUFFIX]: renders every window, page, sub-page
// and message of the program into OUT_DIR/<name><SUFFIX>.png over a throw-away machine that
// holds copies of the harmless samples, so that the look can be reviewed. Exits 1 when a
// picture comes out blank (one colour, or nearly).
#include <QApplication>
#include <QAction>
#include <QDialog>
#include <QTimer>
#include <functional>

#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QScreen>
#include <QSet>
#include <sys/time.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "app/settings_page.h"
#include "platform/linux/prefix.h"
#include "ui/authoring_window.h"
#include "ui/theme.h"
#include "tools/testing/icon_program.h"
#include "ui/ui_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include "remedy/quarantine_page.h"
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zefo::ui {
namespace {

struct Shooter {
  QString out, suffix;
  int blank = 0, taken = 0;

  // Saves the widget's picture; a picture with fewer than 8 colours counts as blank.
  void Take(QWidget* w, const QString& name) {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    const QImage image = w->grab().toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < image.height() && colours.size() < 8; y += 3) {
      for (int x = 0; x < image.width() && colours.size() < 8; x += 3) colours.insert(image.pixel(x, y));
    }
    const QString file = out + "/" + name + suffix + ".png";
    image.save(file);
    ++taken;
    if (colours.size() < 8) {
      ++blank;
      std::cerr << "blank: " << file.toStdString() << "\n";
    }
  }
};

// Takes the modal dialog that trigger opens (trigger returns when the dialog is closed), then
// closes it; inside runs while it is open (to open the dialogs it opens in turn).
void TakeModal(Shooter& shot, const QString& name, const std::function<void()>& trigger,
               const std::function<void(QWidget*)>& inside = nullptr) {
  QWidget* before = QApplication::activeModalWidget();
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* m = QApplication::activeModalWidget();
    if (!m || m == before || !m->isVisible()) return;
    poll.stop();
    shot.Take(m, name);
    if (inside) inside(m);
    if (auto* dialog = qobject_cast<QDialog*>(m)) dialog->reject();
    else m->close();
  });
  poll.start(150);
  trigger();
  poll.stop();
}

QAbstractButton* ButtonOf(QWidget* root, const QString& name_or_text) {
  for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
    if (b->objectName() == name_or_text || b->text() == name_or_text) return b;
  }
  return nullptr;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace
}  // namespace zefo::ui

int main(int argc, char** argv) {
  using namespace zefo;
  using namespace zefo::ui;
  QApplication app(argc, argv);
  ApplyTheme(app);
  if (argc < 4) {
    std::cerr << "usage: zefo-screenshots OUT_DIR SAMPLES_DIR DATABASE [SUFFIX]\n";
    return 2;
  }
  Shooter shot{argv[1], argc > 4 ? argv[4] : ""};
  QDir().mkpath(shot.out);

  TestDesktop t(ReadFile(argv[3]));
  // The file dialogs open in a home of the pictures' own, with the user's usual folders.
  const std::string user_home = t.machine().prefix() + "/home/ann";
  for (const char* f : {"Desktop", "Documents", "Downloads", "Music", "Pictures", "Videos"}) {
    std::filesystem::create_directories(user_home + "/" + f);
  }
  std::ofstream(user_home + "/Documents/letter.txt") << "Dear Ann,";
  std::ofstream(user_home + "/Downloads/setup.exe") << "MZ";
  setenv("HOME", user_home.c_str(), 1);
  // The samples, and enough plain files for a scan that takes a moment.
  for (const auto& e : std::filesystem::recursive_directory_iterator(argv[2])) {
    if (!e.is_regular_file()) continue;
    const std::string rel = std::filesystem::relative(e.path(), argv[2]).string();
    t.machine().Put("scan/samples/" + rel, ReadFile(e.path().string()));
  }
  // An archive over the scan's limit, made by tar: a file the scan cannot finish.
  {
    const std::string dir = t.machine().drive_c() + "/scan/backup";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/disk.img", std::ios::binary) << std::string(6 << 20, 'd');
    const std::string tar = "tar -cf '" + dir + "/nightly.tar' -C '" + dir + "' disk.img && rm '" + dir + "/disk.img'";
    if (std::system(tar.c_str()) != 0) std::cerr << "tar failed: no file in the not-fully-scanned list\n";
  }
  for (int i = 0; i < 3000; ++i) t.machine().Put("scan/docs/d" + std::to_string(i % 30) + "/note" + std::to_string(i) + ".txt", "notes");
  Settings s;
  s.Set(static_cast<int>(Option::kScanArchives), 1);
  s.Set(static_cast<int>(Option::kEnableProtection), 1);
  SaveSettings(t.files(), std::string(TestDesktop::kAppFolder) + "\\Setting.ini", s);
  // A ClamAV database of the user's own beside the program's (built 2026-12-15), compiled into
  // a cache of the pictures' own: the Home and About pages name the set it makes.
  {
    std::string lines;
    for (int i = 1; i <= 3; ++i) {
      lines += std::string(31, char('0' + i)) + "f:" + std::to_string(100 * i) + ":Local.Sample." + std::to_string(i) + "\n";
    }
    t.machine().Put("zefo/VirDb/local.hdb", lines);
    const std::string hdb = t.machine().drive_c() + "/zefo/VirDb/local.hdb";
    const struct timeval built[2] = {{1797292800, 0}, {1797292800, 0}};
    utimes(hdb.c_str(), built);
    setenv("XDG_CACHE_HOME", (t.machine().prefix() + "/cache").c_str(), 1);
  }

  // The splash in its two looks, from a background start.
  {
    TestDesktop splash_machine(ReadFile(argv[3]));
    Desktop& d = splash_machine.Make();
    d.Start("");
    shot.Take(&d.splash(), "splash");
    d.program().TickSplash();
    d.splash().Draw(d.program().splash());
    shot.Take(&d.splash(), "splash-loading");
    d.program().TickSplash();
    d.splash().Draw(d.program().splash());
    shot.Take(&d.splash(), "splash-starting");
  }

  // Programs with icons of their own: this program and a helper with a long name, run from
  // the machine, each with a desktop entry naming its icon (the process list), and a Windows
  // program with an icon resource (the startup list).
  const std::string apps = t.machine().prefix() + "/share/applications";
  std::filesystem::create_directories(apps);
  Picture("logo").pixmap(48, 48).save(QString::fromStdString(t.machine().prefix() + "/share/zefo.png"));
  Picture("scan_process").pixmap(48, 48).save(QString::fromStdString(t.machine().prefix() + "/share/helper.png"));
  std::ofstream(apps + "/zefo-screenshots.desktop")
      << "[Desktop Entry]\nType=Application\nName=Screenshots\nExec=zefo-screenshots\nIcon=" << t.machine().prefix()
      << "/share/zefo.png\n";
  std::ofstream(apps + "/helper.desktop") << "[Desktop Entry]\nType=Application\nName=Helper\nExec=a-helper-program-named-at-length\nIcon="
                                          << t.machine().prefix() << "/share/helper.png\n";
  setenv("XDG_DATA_HOME", (t.machine().prefix() + "/share").c_str(), 1);
  const std::string helper = t.machine().drive_c() + "/tools/a-helper-program-named-at-length";
  std::filesystem::create_directories(t.machine().drive_c() + "/tools");
  std::filesystem::copy_file("/bin/sleep", helper);
  const pid_t helper_pid = fork();
  if (helper_pid == 0) {
    execl(helper.c_str(), helper.c_str(), "120", static_cast<char*>(nullptr));
    _exit(127);
  }

  // The scans of the pictures are recorded, so that the history has something to show.
  t.history_path = t.machine().drive_c() + "/history.sqlite";
  Desktop& d = t.Make("C:\\scan", {2026, 3, 13});
  d.Start("/U");
  MainWindow& w = d.main_window();
  w.move(40, 40);
  d.program().ActivateMainWindow();  // the update reminder of the 13th
  w.Refresh();
  shot.Take(&w, "home");
  // What the Home page says when nothing follows the switch: no file manager, no service.
  if (auto* home = dynamic_cast<HomePageWidget*>(w.page(Page::kHome))) {
    t.has_file_manager = false;
    home->SetFileManagerProbe([&t] { return t.has_file_manager; });
    w.Refresh();
    shot.Take(&w, "home-not-protected");
    t.has_file_manager = true;
    home->SetFileManagerProbe([&t] { return t.has_file_manager; });
    w.Refresh();
  }

  w.OpenPage(Page::kScanner);
  shot.Take(&w, "scanner-scan-area");
  // The Custom Scan's folder dialog, as the program opens it.
  TakeModal(shot, "dialog-find-directory", [&] { d.PickFolder(""); });
  d.program().ClickScan(2);
  TestDesktop::RunUntil([&] { return d.program().scanner().job().scanned > 1200; });
  d.program().scanner().ClickPause();
  d.program().scanner().TickSpeed();
  w.Refresh();
  shot.Take(&w, "scanner-report-running");
  d.program().scanner().ClickPause();
  t.WaitForScan();
  w.Refresh();
  shot.Take(&w, "scanner-report-finished");
  if (QAbstractButton* list = ButtonOf(&w, "skippedButton"); list && list->isEnabled()) {
    TakeModal(shot, "dialog-not-fully-scanned", [&] { list->click(); });
  }
  d.program().scanner().ClickForward();
  w.Refresh();
  shot.Take(&w, "scanner-malware-detect");
  // The window grown on a large desktop: the list takes the room.
  w.resize(1060, 720);
  w.Refresh();
  shot.Take(&w, "scanner-malware-detect-large");
  w.resize(w.minimumSize());
  w.Refresh();

  // Quarantine the first three detections, then show the quarantine page.
  for (int i = 0; i < 3 && i < d.program().lists().mal.RowCount(); ++i) d.program().lists().mal.SetChecked(i, true);
  d.program().ClickDetectionCommand("jcbutton3");
  w.Refresh();
  shot.Take(&w, "scanner-malware-fixed");
  w.OpenPage(Page::kQuarantine);
  shot.Take(&w, "quarantine");
  TakeModal(shot, "dialog-choose-path", [&] { d.PickFolder("Choose Path :"); });

  // A second, smaller scan, then the history with the first scan opened.
  w.OpenPage(Page::kScanner);
  d.program().scanner().ClickBack();
  d.program().scanner().ClickBack();
  d.program().scanner().SetPendingTarget("C:\\scan\\samples");
  d.program().ClickScan(2);
  t.WaitForScan();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();  // the scan's record is queued
  d.program().scanner().OpenScannerPage();
  w.Refresh();
  if (auto* history = w.findChild<QPushButton*>("historyButton")) history->click();
  if (auto* scans = w.findChild<QTreeWidget*>("historyScans"); scans && scans->topLevelItemCount() > 1) {
    scans->setCurrentItem(scans->topLevelItem(1));
  }
  w.Refresh();
  shot.Take(&w, "scanner-history");

  for (const char* item : {"/home/ann/VirtualBox VMs", "/srv/backup/nightly.tar", "iso"}) {
    d.program().settings().AddExclusion(item);
  }
  if (auto* setting = dynamic_cast<SettingPageWidget*>(w.page(Page::kSetting))) {
    const std::vector<Schedule> schedules = {{1, "daily", "12:30", "quick"}, {2, "weekly:Sun", "03:00", "full"}};
    ScheduleHooks hooks;
    hooks.list = [schedules] { return schedules; };
    hooks.add = [](const Schedule&, std::string*) { return true; };
    hooks.remove = [](int) { return true; };
    setting->SetSchedules(hooks);
  }
  w.OpenPage(Page::kSetting);
  shot.Take(&w, "setting");
  if (QAbstractButton* add = ButtonOf(&w, "cmdSchedAdd"); add && add->isEnabled()) {
    TakeModal(shot, "dialog-add-schedule", [&] { add->click(); }, [&](QWidget* dialog) {
      if (auto* target = dialog->findChild<QComboBox*>("cbTarget")) target->setCurrentIndex(2);
      shot.Take(dialog, "dialog-add-schedule-folder");
      if (QAbstractButton* browse = ButtonOf(dialog, "Browse...")) {
        TakeModal(shot, "dialog-schedule-browse", [&] { browse->click(); });
      }
    });
  }
  const char* exclusion_dialogs[][2] = {{"cmdExFolder", "dialog-exclude-folder"},
                                        {"cmdExFile", "dialog-exclude-file"},
                                        {"cmdExExt", "dialog-exclude-extension"}};
  for (const auto& [action, name] : exclusion_dialogs) {
    if (auto* a = w.findChild<QAction*>(action)) TakeModal(shot, name, [a] { a->trigger(); });
  }

  // What starts at logon, and a few policy values a worm left behind.
  {
    RegistryLayer reg(&t.registry());
    const char* run = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    t.machine().Put("Program Files/Tumbaka/tumbaka.exe", IconProgramBytes(0x2E7D32));
    reg.RegWriteString(RegistryRoot("HKLM"), run, "Tumbaka Antivirus", "\"C:\\Program Files\\Tumbaka\\tumbaka.exe\" /tray");
    reg.RegWriteString(RegistryRoot("HKCU"), run, "svch0st", "C:\\windows\\temp\\svch0st.exe");
    reg.RegWriteString(RegistryRoot("HKCU"), run, "Notes", "C:\\Program Files\\Tumbaka\\tumbaka.exe -notes");
    t.machine().Put("users/" + PrefixUserName() + "/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Startup/Clock.lnk", "L");
    const char* policies = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
    reg.RegWriteDword(RegistryRoot("HKCU"), policies, "DisableRegistryTools", 1);
    reg.RegWriteDword(RegistryRoot("HKCU"), policies, "DisableTaskMgr", 1);
    reg.RegWriteDword(RegistryRoot("HKCU"), "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced", "Hidden", 2);
    reg.RegWriteString(RegistryRoot("HKLM"), kOwnerKey, "RegisteredOwner", "Ann User");
  }
  w.OpenPage(Page::kTools);
  const char* tools[] = {"tools-process-manager", "tools-disk-lock", "tools-set-attribute", "tools-registry-tweaker"};
  for (int i = 0; i < kToolPageCount; ++i) {
    if (i) d.program().window().ClickNextTool();
    w.Refresh();
    shot.Take(&w, tools[i]);
    if (i == 0) {
      // The switch shows the kernel's threads too.
      QCheckBox* hide = w.findChild<QCheckBox*>("hideKernelThreads");
      if (hide) hide->setChecked(false);
      shot.Take(&w, "tools-process-manager-kernel-threads");
      if (hide) hide->setChecked(true);
    }
    if (i == 2) {
      QWidget* page = w.page(Page::kTools);
      QAbstractButton* browse = nullptr;
      for (QAbstractButton* b : page->findChildren<QAbstractButton*>()) {
        if (b->text() == "Browse" && b->isVisibleTo(page)) browse = b;
      }
      if (browse) TakeModal(shot, "dialog-set-attribute-folder", [browse] { browse->click(); });
    }
  }
  kill(helper_pid, SIGKILL);
  waitpid(helper_pid, nullptr, 0);

  w.OpenPage(Page::kAbout);
  const char* about[] = {"about-members", "about-credits", "about-information"};
  for (int i = 0; i < kAboutPageCount; ++i) {
    if (i) d.program().window().ClickForwardAbout();
    w.Refresh();
    shot.Take(&w, about[i]);
  }

  d.ShowAuthoringTool();
  shot.Take(d.authoring_window(), "authoring-tool");
  d.authoring_window()->hide();

  // Real-time protection: the notice, a folder opened in the file manager, the tray menu.
  TestDesktop::RunUntil([&] { return !d.tray().notice().model().view().slide_in; }, 3000);
  shot.Take(&d.tray().notice(), "notice");
  t.shell.Open("file:///C:/scan/samples/scripts");
  TestDesktop::RunUntil([&] { return d.protection_window().isVisible() && d.program().lists().rtp.RowCount() > 0; });
  d.program().DrainRealTimeChecks();
  d.protection_window().Refresh();
  shot.Take(&d.protection_window(), "protection-window");
  d.tray().menu().popup(QPoint(200, 200));
  shot.Take(&d.tray().menu(), "tray-menu");
  d.tray().menu().hide();
  // The tray's balloons, in both looks.
  d.tray().Balloon("Protection Active", "Your PC is Protect", MessageIcon::kInformation);
  shot.Take(&d.tray().balloon(), "balloon");
  d.tray().Balloon("Protection Not Active", "Your PC is Not Protect", MessageIcon::kError);
  shot.Take(&d.tray().balloon(), "balloon-error");
  d.tray().balloon().hide();

  // Every message box of the program.
  struct Box {
    const char* name;
    const char* text;
    const char* title;
    MessageIcon icon;
    MessageButtons buttons;
  } boxes[] = {
      {"message-database-missing", "Sorry, Database Virus Not Found", "ZEFO Error !", MessageIcon::kError, MessageButtons::kOk},
      {"message-component-missing", "Sorry, File Component Not Found", "ZEFO Error !", MessageIcon::kError, MessageButtons::kOk},
      {"message-database-missing-loading", "Database Virus Not Found !", "ZEFO Error !", MessageIcon::kError, MessageButtons::kOk},
      {"message-settings-missing", "\"Setting.ini\"wasn't found\r\nZEFO will use Default Setting", "ZEFO", MessageIcon::kWarning, MessageButtons::kOk},
      {"message-invalid-path", kInvalidScanPathMessage, "Error !", MessageIcon::kError, MessageButtons::kOk},
      {"message-database-unreadable", kUnreadableDatabaseMessage, "ZEFO Error !", MessageIcon::kError, MessageButtons::kOk},
      {"message-no-tray", kNoTrayMessage, kApplicationTitle, MessageIcon::kInformation, MessageButtons::kOk},
      {"message-stop-scan", "Scanning is in progress.\r\nDo you want to stop Scanning ?", "Warning !", MessageIcon::kWarning, MessageButtons::kYesNo},
      {"message-exit-scan", "Scanning is in progress.\r\nAre you sure want to exit ?", "Warning !", MessageIcon::kWarning, MessageButtons::kYesNo},
      {"message-done", "Done !", "Information !", MessageIcon::kInformation, MessageButtons::kOk},
      {"message-delete", kDeleteQuestion, "Warning !", MessageIcon::kWarning, MessageButtons::kYesNo},
      {"message-restore", "This File may be a virus that will Infected your Computer\r\nAre you sure want to restore it ?", "Warning !", MessageIcon::kWarning, MessageButtons::kYesNo},
      {"message-update", " A Long Version Hope Delete And Download New Version ", "", MessageIcon::kNone, MessageButtons::kOk},
      {"message-exit", "Are you sure want to exit ?", "Warning !", MessageIcon::kWarning, MessageButtons::kYesNo},
      {"message-exit-scanning", "Scanning is in progress !\r\nDo you want to exit now ?", "Warning !", MessageIcon::kWarning, MessageButtons::kYesNo},
  };
  for (const Box& b : boxes) {
    QMessageBox box(&w);
    SetUpMessageBox(box, b.text, b.title, b.icon, b.buttons);
    box.show();
    // The box lays itself out once shown; wait for it (a loaded machine can be slow to).
    TestDesktop::RunUntil([&box] { return box.isVisible() && box.width() > 120; }, 3000);
    shot.Take(&box, b.name);
    box.hide();
  }
  std::cout << shot.taken << " pictures in " << shot.out.toStdString() << ", " << shot.blank << " blank\n";
  return shot.blank ? 1 : 0;
}
