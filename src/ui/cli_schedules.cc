#include "ui/cli_schedules.h"

#include <QProcess>
#include <QStringList>
#include <memory>

namespace zefo::ui {
namespace {

struct CliRun {
  int code = -1;
  std::string out, err;
};

// Runs the program with the arguments as they are (no shell between).
CliRun Run(const std::string& cli, const std::vector<std::string>& global, const std::vector<std::string>& args) {
  QStringList list;
  for (const std::string& a : global) list << QString::fromStdString(a);
  for (const std::string& a : args) list << QString::fromStdString(a);
  QProcess p;
  p.start(QString::fromStdString(cli), list);
  CliRun r;
  if (!p.waitForStarted(5000)) {
    r.err = cli + " could not be started";
    return r;
  }
  if (!p.waitForFinished(20000)) {
    p.kill();
    p.waitForFinished(1000);
    r.err = cli + " did not answer";
    return r;
  }
  r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput().toStdString();
  r.err = p.readAllStandardError().toStdString();
  return r;
}

// The first line of what the program said, without its name.
std::string FirstLine(std::string text) {
  text = text.substr(0, text.find('\n'));
  const std::string prefix = "zefo-cli: ";
  if (text.compare(0, prefix.size(), prefix) == 0) text = text.substr(prefix.size());
  return text.empty() ? "zefo-cli failed" : text;
}

}  // namespace

ScheduleHooks CliScheduleHooks(FileSystem* fs, std::string cli, std::vector<std::string> global) {
  auto where = std::make_shared<std::pair<std::string, std::vector<std::string>>>(std::move(cli), std::move(global));
  ScheduleHooks h;
  // Listing reads the unit folder, as "schedule list" does, without starting a program.
  h.list = [fs] { return ListSchedules(*fs, MachineUnitFolder(*fs)); };
  h.add = [where](const Schedule& s, std::string* error) {
    const CliRun r = Run(where->first, where->second, {"schedule", "add", s.every, s.time, s.target});
    if (r.code == 0) return true;
    *error = FirstLine(r.err);
    return false;
  };
  h.remove = [where](int id) {
    return Run(where->first, where->second, {"schedule", "remove", std::to_string(id)}).code == 0;
  };
  return h;
}

}  // namespace zefo::ui
