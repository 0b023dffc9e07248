#pragma once
// A few threads that carry out the entries of a folder's deletion while the
// stage, on its own thread, prepares the next entries and writes the records
// of finished ones in list order. The stage numbers its entries 0, 1, 2, ...
// and keeps each in slot number % kMostUnlogged of a ring of its own; it
// hands out runs of consecutive numbers and takes them back one by one, so
// no more than kMostUnlogged entries are ever handed out and not yet taken
// back: that is all a kill can leave deleted without its record.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quill {

class DeletionPool {
 public:
  static constexpr std::size_t kMostUnlogged = 256;
  static constexpr int kMostWorkers = 8;

  // The number of workers a setting asks for, within 1 .. min(CPUs, kMostWorkers).
  static int WorkersFor(int wanted);

  // Starts workers threads (at least 1).
  explicit DeletionPool(int workers);
  // Waits for every handed-out entry, then ends the threads.
  ~DeletionPool();
  DeletionPool(const DeletionPool&) = delete;
  DeletionPool& operator=(const DeletionPool&) = delete;

  int workers() const { return static_cast<int>(threads_.size()); }
  // The entries handed out at once to one worker when workers share a window of kMostUnlogged.
  std::size_t ChunkSize() const;

  // The step of one entry, called with its number on one of the workers. It
  // must not raise: what becomes of the entry is kept in the caller's slot.
  using Step = std::function<void(std::uint64_t number)>;
  // The number the next entry handed out must have: numbers run on from
  // folder to folder, so a slot's mark never stands for an older entry.
  std::uint64_t NextNumber() const { return next_; }
  // Hands out the entries first .. first + count - 1 (first is NextNumber())
  // to step; step must stay alive until they are taken back.
  void HandOut(const Step& step, std::uint64_t first, std::size_t count);
  // Whether the entry number has been carried out; its slot is then the caller's again.
  bool Finished(std::uint64_t number) const;
  // Blocks until it has.
  void WaitFor(std::uint64_t number);

 private:
  struct Run {
    const Step* step;
    std::uint64_t first;
    std::size_t count;
  };
  void Work();

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Run> runs_;
  bool ending_ = false;
  std::uint64_t next_ = 0;  // the stage's thread only
  // The entry number + 1 last finished in each slot (0: none yet).
  std::unique_ptr<std::atomic<std::uint64_t>[]> finished_;
  std::vector<std::thread> threads_;
};

}  // namespace quill
