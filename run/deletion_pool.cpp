#include "run/deletion_pool.h"

#include <algorithm>
#include <cstdlib>

namespace quill {

int DeletionPool::WorkersFor(int wanted) {
  const int cpus = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  return std::clamp(wanted, 1, std::min(cpus, kMostWorkers));
}

DeletionPool::DeletionPool(int workers) : finished_(new std::atomic<std::uint64_t>[kMostUnlogged]) {
  for (std::size_t s = 0; s < kMostUnlogged; ++s) finished_[s].store(0, std::memory_order_relaxed);
  const int n = std::max(1, workers);
  threads_.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) threads_.emplace_back([this] { Work(); });
}

DeletionPool::~DeletionPool() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  ready_.notify_all();
  // A worker leaves only when no run is left: every handed-out entry is carried out first.
  for (std::thread& t : threads_) t.join();
}

std::size_t DeletionPool::ChunkSize() const {
  // Two runs per worker fit in the window, so a worker finds the next run waiting when it ends one.
  return std::clamp<std::size_t>(kMostUnlogged / (2 * threads_.size()), 1, 32);
}

void DeletionPool::HandOut(const Step& step, std::uint64_t first, std::size_t count) {
  if (count == 0) return;
  if (first != next_) std::abort();  // a gap or an overlap would wait forever or reuse a slot in use
  next_ = first + count;
  {
    std::lock_guard lock(mutex_);
    runs_.push_back(Run{&step, first, count});
  }
  ready_.notify_one();
}

bool DeletionPool::Finished(std::uint64_t number) const {
  return finished_[number % kMostUnlogged].load(std::memory_order_acquire) == number + 1;
}

void DeletionPool::WaitFor(std::uint64_t number) {
  std::atomic<std::uint64_t>& finished = finished_[number % kMostUnlogged];
  for (std::uint64_t seen = finished.load(std::memory_order_acquire); seen != number + 1;
       seen = finished.load(std::memory_order_acquire)) {
    finished.wait(seen, std::memory_order_acquire);
  }
}

void DeletionPool::Work() {
  for (;;) {
    Run run;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return ending_ || !runs_.empty(); });
      if (runs_.empty()) return;
      run = runs_.front();
      runs_.pop_front();
    }
    for (std::uint64_t n = run.first; n < run.first + run.count; ++n) {
      (*run.step)(n);
      std::atomic<std::uint64_t>& finished = finished_[n % kMostUnlogged];
      finished.store(n + 1, std::memory_order_release);
      finished.notify_all();
    }
  }
}

}  // namespace quill
