#include "worker_threads.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include <sched.h>

int usable_processors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0)
    return std::max(1, CPU_COUNT(&set));
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void for_each_item(int items, int threads, const std::function<void(int item, int thread)> &work) {
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr first_failure;
  std::mutex failure_lock;
  auto take_items = [&](int thread) {
    for (int item; !failed && (item = next++) < items;) {
      try {
        work(item, thread);
      } catch (...) {
        const std::lock_guard<std::mutex> hold(failure_lock);
        if (!failed.exchange(true))
          first_failure = std::current_exception();
      }
    }
  };
  const int helpers = std::max(0, std::min(threads, items) - 1);
  std::vector<std::thread> started;
  started.reserve(static_cast<std::size_t>(helpers));
  try {
    for (int t = 1; t <= helpers; ++t)
      started.emplace_back(take_items, t);
  } catch (const std::exception &) {
    // A thread that cannot be made (no thread, or no memory for its state: bad_alloc) leaves the
    // items to those already started and this one; letting it escape would leave them joinable.
  }
  take_items(0);
  for (std::thread &t : started)
    t.join();
  if (first_failure)
    std::rethrow_exception(first_failure);
}
