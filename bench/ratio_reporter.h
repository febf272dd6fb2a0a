// A console reporter that also keeps each run's rates, so that a benchmark program can print
// the ratios of runs side by side at the end.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace zefo::bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      auto it = r.counters.find("bytes_per_second");
      if (it != r.counters.end()) rate_[r.benchmark_name()] = it->second.value;
      time_[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double rate(const std::string& name) const { return Get(rate_, name); }
  double time(const std::string& name) const { return Get(time_, name); }

 private:
  static double Get(const std::map<std::string, double>& m, const std::string& name) {
    auto it = m.find(name);
    return it == m.end() ? 0 : it->second;
  }
  std::map<std::string, double> rate_, time_;
};

}  // namespace zefo::bench
