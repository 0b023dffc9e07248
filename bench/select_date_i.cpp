// SelectDateI over N files, once with every file new to SaveDate.lst and once
// with every file already recorded and unchanged. Both must grow linearly,
// and stay within 1.5 times a plain stat pass (the interleaved comparison).
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "engine/first_seen.h"
#include "engine/instruction_table.h"
#include "engine/interpreter.h"
#include "platform/file_system.h"
#include "platform/packed_record.h"

namespace {

namespace fsys = std::filesystem;

// One folder of n small files and an empty program directory, made once per n
// and removed when the benchmark program ends.
struct Scene {
  std::string folder;
  std::string programDir;
  std::vector<std::string> names;

  explicit Scene(std::int64_t n) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/quillbench.XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    root = pattern;
    folder = root + "/files";
    programDir = root + "/program";
    fsys::create_directories(folder);
    fsys::create_directories(programDir);
    for (std::int64_t i = 0; i < n; ++i) {
      names.push_back("file" + std::to_string(i) + ".tmp");
      std::ofstream(folder + "/" + names.back()) << i;
    }
  }
  ~Scene() {
    std::error_code ec;
    fsys::remove_all(root, ec);
  }
  void ForgetStore() const {
    std::error_code ec;
    fsys::remove(programDir + "/SaveDate.lst", ec);
  }

  std::string root;
};

Scene& SceneOf(std::int64_t n) {
  static std::map<std::int64_t, std::unique_ptr<Scene>> scenes;
  auto& scene = scenes[n];
  if (!scene) scene = std::make_unique<Scene>(n);
  return *scene;
}

void RunSelectDateI(const Scene& scene, quill::FirstSeenStore& store) {
  quill::WorkingLists lists;
  quill::WorkingList result;
  quill::RunEnvironment env{store};
  for (const auto& name : scene.names) lists[0].Append(name);
  // Age at least 0: every existing file stays, so each one is looked up.
  quill::ExecuteInstruction(quill::kSelectDateI, "1, 0", lists, result, scene.folder, env);
  if (lists[0].Count() != scene.names.size()) std::abort();
}

void BM_SelectDateI_AllNew(benchmark::State& state) {
  const Scene& scene = SceneOf(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    scene.ForgetStore();
    quill::FirstSeenStore store(scene.programDir);
    state.ResumeTiming();
    RunSelectDateI(scene, store);
  }
  state.SetComplexityN(state.range(0));
}

void BM_SelectDateI_AllCurrent(benchmark::State& state) {
  const Scene& scene = SceneOf(state.range(0));
  scene.ForgetStore();
  {
    quill::FirstSeenStore store(scene.programDir);
    RunSelectDateI(scene, store);
  }
  for (auto _ : state) {
    // A new store each time, as each run of a program starts without an index.
    quill::FirstSeenStore store(scene.programDir);
    RunSelectDateI(scene, store);
  }
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_SelectDateI_AllNew)->Arg(10000)->Arg(30000)->Arg(100000)->Iterations(2)
    ->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_SelectDateI_AllCurrent)->Arg(10000)->Arg(30000)->Arg(100000)->Iterations(2)
    ->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The peer: one lstat of every entry, nothing else.
void PlainStatPass(const Scene& scene) {
  struct stat st {};
  for (const auto& name : scene.names)
    if (quill::fs().Lstat((scene.folder + "/" + name).c_str(), &st) != 0) std::abort();
}

// SelectDateI with the store created and with it read, against a plain stat
// pass over the same 100,000 files, in interleaved rounds (ROUNDS, default
// 5); the medians and their ratios are the counters.
void BM_SelectDateI_Interleaved(benchmark::State& state) {
  const Scene& scene = SceneOf(100000);
  const char* roundsText = std::getenv("ROUNDS");
  const int rounds = std::max(1, roundsText ? std::atoi(roundsText) : 5);
  using Clock = std::chrono::steady_clock;
  auto ms = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  };
  for (auto _ : state) {
    std::vector<double> stat, created, read;
    for (int r = 0; r < rounds; ++r) {
      auto t0 = Clock::now();
      PlainStatPass(scene);
      auto t1 = Clock::now();
      stat.push_back(ms(t0, t1));

      scene.ForgetStore();
      t0 = Clock::now();
      {
        quill::FirstSeenStore store(scene.programDir);
        RunSelectDateI(scene, store);
      }
      t1 = Clock::now();
      created.push_back(ms(t0, t1));

      t0 = Clock::now();
      {
        quill::FirstSeenStore store(scene.programDir);  // a new run: no index yet
        RunSelectDateI(scene, store);
      }
      t1 = Clock::now();
      read.push_back(ms(t0, t1));
    }
    const double s = median(stat), c = median(created), d = median(read);
    state.counters["stat_ms"] = s;
    state.counters["created_ms"] = c;
    state.counters["read_ms"] = d;
    state.counters["created_ratio"] = c / s;
    state.counters["read_ratio"] = d / s;
  }
}

BENCHMARK(BM_SelectDateI_Interleaved)->Iterations(1)->Unit(benchmark::kMillisecond);

// A store that has seen many other files: a look-up must cost what its own
// files cost, not what the store holds. SelectDateI over 1,000 recorded files
// beside 1,000,000 records of other files, each round in a new store object
// (a new run), against a listing of the same folder, interleaved (ROUNDS,
// default 5). rebuilt_ms is the same look-up when the store's index has to be
// made anew (OTHER_RECORDS sets how many other records there are).
void BM_SelectDateI_History(benchmark::State& state) {
  const Scene& scene = SceneOf(1000);
  const char* roundsText = std::getenv("ROUNDS");
  const int rounds = std::max(1, roundsText ? std::atoi(roundsText) : 5);
  // OTHER_RECORDS=0 shows what the filter costs without any history.
  const char* othersText = std::getenv("OTHER_RECORDS");
  const int kOtherRecords = othersText ? std::atoi(othersText) : 1000000;
  scene.ForgetStore();
  {
    quill::PackedWriter out;
    for (int i = 0; i < kOtherRecords; ++i) {
      out.String("/home/someone/elsewhere/d" + std::to_string(i % 997) + "/other" + std::to_string(i) + ".dat");
      out.String(std::to_string(i % 4096));
      out.Byte(0);
      out.Date(46000.25);
      out.Date(46000.5);
    }
    std::ofstream(scene.programDir + "/SaveDate.lst", std::ios::binary) << out.bytes();
  }
  {
    quill::FirstSeenStore store(scene.programDir);
    RunSelectDateI(scene, store);  // the folder's own files are recorded
  }
  using Clock = std::chrono::steady_clock;
  auto ms = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  };
  auto listing = [&] {
    quill::FirstSeenStore unused(scene.programDir);
    quill::WorkingLists lists;
    quill::WorkingList result;
    quill::RunEnvironment env{unused};
    quill::ExecuteInstruction(quill::kGetFile, "1, \"*.*\"", lists, result, scene.folder, env);
    if (lists[0].Count() != scene.names.size()) std::abort();
  };
  auto lookUp = [&] {
    quill::FirstSeenStore store(scene.programDir);
    RunSelectDateI(scene, store);
  };
  for (auto _ : state) {
    std::vector<double> listed, looked, rebuilt;
    for (int r = 0; r < rounds; ++r) {
      const bool listFirst = r % 2 == 0;
      Clock::time_point t0, t1;
      if (listFirst) {
        t0 = Clock::now(); listing(); t1 = Clock::now(); listed.push_back(ms(t0, t1));
      }
      t0 = Clock::now(); lookUp(); t1 = Clock::now(); looked.push_back(ms(t0, t1));
      if (!listFirst) {
        t0 = Clock::now(); listing(); t1 = Clock::now(); listed.push_back(ms(t0, t1));
      }
      std::error_code ec;
      fsys::remove(scene.programDir + "/SaveDate.idx", ec);
      t0 = Clock::now(); lookUp(); t1 = Clock::now(); rebuilt.push_back(ms(t0, t1));
    }
    const double l = median(listed), d = median(looked);
    state.counters["listing_ms"] = l;
    state.counters["lookup_ms"] = d;
    state.counters["rebuilt_ms"] = median(rebuilt);
    state.counters["ratio"] = d / l;
  }
  scene.ForgetStore();
}

BENCHMARK(BM_SelectDateI_History)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
