#include "ui/cli_schedules.h"

#include <QProcess>
#include <QStringList>
#include <algorithm>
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

std::vector<Schedule> ParseScheduleList(const std::string& text) {
  std::vector<Schedule> out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    std::vector<std::string> f;
    size_t from = 0;
    for (int i = 0; i < 3; ++i) {
      const size_t tab = line.find('\t', from);
      if (tab == std::string::npos) break;
      f.push_back(line.substr(from, tab - from));
      from = tab + 1;
    }
    if (f.size() != 3 || f[0].empty() || f[0].size() > 9 || f[0].find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    Schedule s;
    s.id = std::stoi(f[0]);
    s.every = f[1];
    s.time = f[2];
    s.target = line.substr(from);  // a path may hold tabs
    out.push_back(s);
  }
  return out;
}

ScheduleHooks CliScheduleHooks(std::string cli, std::vector<std::string> global) {
  auto where = std::make_shared<std::pair<std::string, std::vector<std::string>>>(std::move(cli), std::move(global));
  ScheduleHooks h;
  h.list = [where] {
    const CliRun r = Run(where->first, where->second, {"schedule", "list"});
    return r.code == 0 ? ParseScheduleList(r.out) : std::vector<Schedule>();
  };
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
