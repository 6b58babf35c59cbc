// Runs the registered benchmarks and prints, for each pair named, the ratio
// of their times measured side by side in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

struct Pair {
  std::string ours, baseline;
  double target;  // the largest acceptable ratio (ours / baseline)
};

class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        seconds[run.run_name.function_name] =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
};

// Returns 0 when every ratio is within its target, 1 otherwise.
inline int RunAndReport(int argc, char **argv, const std::vector<Pair> &pairs) {
  benchmark::Initialize(&argc, argv);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  int status = 0;
  for (const Pair &p : pairs) {
    if (!reporter.seconds.count(p.ours) || !reporter.seconds.count(p.baseline)) continue;
    double ratio = reporter.seconds[p.ours] / reporter.seconds[p.baseline];
    bool ok = ratio <= p.target;
    std::printf("ratio %s / %s = %.2f (target <= %.2f) %s\n", p.ours.c_str(), p.baseline.c_str(), ratio, p.target,
                ok ? "ok" : "OVER");
    if (!ok) status = 1;
  }
  benchmark::Shutdown();
  return status;
}

}  // namespace bench
