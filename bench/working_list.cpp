// Building a sorted WorkingList (the preview's result list) and filtering a
// plain one: both must grow in proportion to n log n, never n squared.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/working_list.h"

namespace {

// Names in no particular order, some equal but for letter case.
std::vector<std::string> Names(std::int64_t n) {
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(n));
  std::uint64_t x = 88172645463325252ULL;
  for (std::int64_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    std::string name = "file" + std::to_string(x % static_cast<std::uint64_t>(n)) + ".tmp";
    if (i % 3 == 0) name[0] = 'F';
    names.push_back(std::move(name));
  }
  return names;
}

void BM_SortedAppends(benchmark::State& state) {
  const auto names = Names(state.range(0));
  for (auto _ : state) {
    quill::WorkingList list(true);
    for (const auto& name : names) list.Append(name);
    benchmark::DoNotOptimize(list.At(0));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SortedAppends)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_RemoveEveryOther(benchmark::State& state) {
  const auto names = Names(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    quill::WorkingList list;
    for (const auto& name : names) list.Append(name);
    bool drop = false;
    state.ResumeTiming();
    list.RemoveIf([&](const std::string&) { return drop = !drop; });
    benchmark::DoNotOptimize(list.Count());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RemoveEveryOther)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
