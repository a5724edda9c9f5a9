// The thread pool of the studies: a shared counter hands out the indices in increasing order.
#include "studies/parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace orvante {

namespace {

// The first failure by index: which index raised what. Guarded by Lock.
struct TFailure {
  std::mutex Lock;
  std::size_t Index = 0;
  std::exception_ptr Error;

  void Record(std::size_t index, std::exception_ptr error) {
    std::lock_guard<std::mutex> guard(Lock);
    if (!Error || index < Index) {
      Index = index;
      Error = std::move(error);
    }
  }
};

}  // namespace

void ParallelFor(std::size_t count, int threads,
                 const std::function<void(std::size_t index)>& body) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  TFailure failure;

  // One worker: takes the next index until none is left or a body has failed.
  auto work = [&] {
    while (!failed.load()) {
      const std::size_t index = next.fetch_add(1);
      if (index >= count) return;
      try {
        body(index);
      } catch (...) {
        failure.Record(index, std::current_exception());
        failed.store(true);
      }
    }
  };

  const std::size_t wanted = std::min<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)),
                                                   std::max<std::size_t>(count, 1));
  std::vector<std::thread> helpers;
  helpers.reserve(wanted - 1);
  for (std::size_t i = 1; i < wanted; ++i) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // the system gives no more threads: the ones started do the work
    }
  }
  work();
  for (std::thread& helper : helpers) helper.join();
  if (failure.Error) std::rethrow_exception(failure.Error);
}

int DefaultThreadCount() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(cores);
}

}  // namespace orvante
