/*
 * Starts the worker and blocking threads and stops them in order.
 */
#include "runtime/runtime.hpp"

#include <algorithm>

namespace tervalo {

Runtime::Runtime(unsigned workers, unsigned blocking_threads)
    : keep_running_(asio::make_work_guard(io_)), blocking_(blocking_threads) {
  workers_.reserve(workers);
  for (unsigned i = 0; i < workers; ++i) {
    workers_.emplace_back([this] { io_.run(); });
  }
}

// hardware_concurrency may report 0, so at least two workers start.
Runtime::Runtime() : Runtime(std::max(2u, std::thread::hardware_concurrency()), 16) {}

Runtime::~Runtime() {
  stop();
}

void Runtime::stop() {
  if (stopped_) return;
  stopped_ = true;
  // Dropping the work guard lets run() return; workers are joined before the pool stops, and
  // stopped_ turns a later call into a no-op.
  keep_running_.reset();
  io_.stop();
  for (auto& worker : workers_) worker.join();
  blocking_.stop();
  blocking_.join();
}

}  // namespace tervalo
