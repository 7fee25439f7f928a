// main() for benchmarks whose code under test logs as it goes.
#include <benchmark/benchmark.h>

#include <string_view>

#include "platform/services/log.h"

int main(int argc, char** argv) {
  keldrim::Log::SetSink([](keldrim::LogLevel, std::string_view) {});
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
