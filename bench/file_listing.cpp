// Listings of one large folder: a wildcard listing of half its files, and the
// directory search over all entries. Both must stay near the cost of reading
// the folder once (no stat per entry when the file system gives entry types).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "platform/file_listing.h"

namespace {

// One folder per size, made on first use and removed at exit.
const std::string& FolderOf(int entries) {
  static std::map<int, std::string> folders;
  static struct Cleanup {
    ~Cleanup() {
      for (const auto& [n, path] : folders) std::filesystem::remove_all(path);
    }
  } cleanup;
  auto found = folders.find(entries);
  if (found != folders.end()) return found->second;
  const char* base = std::getenv("TMPDIR");
  std::string path = std::string(base && *base ? base : "/tmp") + "/quillbench.XXXXXX";
  if (!mkdtemp(path.data())) std::abort();
  for (int i = 0; i < entries; ++i) {
    // Mixed case and extensions, so the sort and the match both have work.
    const std::string name = path + (i % 3 ? "/File" : "/file") + std::to_string(i) + (i % 2 ? ".tmp" : ".TXT");
    const int fd = open(name.c_str(), O_CREAT | O_WRONLY, 0644);
    if (fd < 0) std::abort();
    close(fd);
  }
  return folders.emplace(entries, path).first->second;
}

void BM_ListMatchingTmp(benchmark::State& state) {
  const std::string target = FolderOf(static_cast<int>(state.range(0))) + "/*.tmp";
  for (auto _ : state) benchmark::DoNotOptimize(quill::ListMatching(target, {true, true, false}));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListMatchingTmp)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_SearchDirectory(benchmark::State& state) {
  const std::string folder = FolderOf(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(quill::SearchDirectory(folder));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SearchDirectory)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_ExactNameLookup(benchmark::State& state) {
  const std::string target = FolderOf(static_cast<int>(state.range(0))) + "/File1.tmp";
  for (auto _ : state) benchmark::DoNotOptimize(quill::ListMatching(target, {true, true, false}));
}
BENCHMARK(BM_ExactNameLookup)->Arg(200000);

}  // namespace
