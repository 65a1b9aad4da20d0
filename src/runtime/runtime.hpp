#pragma once
// The asynchronous runtime: worker threads that run coroutines and network work, and a
// separate blocking pool for file, database and other work that would hold a worker.
#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>
#include <thread>
#include <type_traits>
#include <vector>

namespace tervalo {

class Runtime {
 public:
  // Starts `workers` threads on the io_context and a blocking pool of `blocking_threads`.
  Runtime(unsigned workers, unsigned blocking_threads);
  // Sized for a desktop: one worker per core (at least two), sixteen blocking threads.
  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  asio::io_context& io() { return io_; }
  asio::any_io_executor executor() { return io_.get_executor(); }
  asio::any_io_executor blocking_executor() { return blocking_.get_executor(); }

  // Starts a task whose handle is released at once: nothing waits for it or cancels it.
  template <class Awaitable>
  void spawn(Awaitable task) {
    asio::co_spawn(io_, std::move(task), asio::detached);
  }

  // Runs `work` on the blocking pool and resumes the caller on its own executor afterwards,
  // so no worker thread is held while the work runs.
  //
  // g++ 12 miscompiles a lambda with init-captures written inside a co_await expression (the
  // moved-from source and the capture end up sharing storage and are destroyed twice). Build the
  // job in a statement of its own and co_await run_blocking(std::move(job)).
  template <class Work>
  auto run_blocking(Work work) {
    using Result = std::invoke_result_t<Work>;
    if constexpr (std::is_void_v<Result>) {
      return asio::async_initiate<decltype(asio::use_awaitable), void()>(
          [this](auto handler, Work job) {
            auto resume_on = asio::get_associated_executor(handler, io_.get_executor());
            asio::post(blocking_,
                       [job = std::move(job), handler = std::move(handler), resume_on]() mutable {
                         job();
                         asio::post(resume_on, std::move(handler));
                       });
          },
          asio::use_awaitable, std::move(work));
    } else {
      return asio::async_initiate<decltype(asio::use_awaitable), void(Result)>(
          [this](auto handler, Work job) {
            auto resume_on = asio::get_associated_executor(handler, io_.get_executor());
            asio::post(blocking_, [job = std::move(job), handler = std::move(handler),
                                   resume_on]() mutable {
              asio::post(resume_on, [handler = std::move(handler), result = job()]() mutable {
                std::move(handler)(std::move(result));
              });
            });
          },
          asio::use_awaitable, std::move(work));
    }
  }

  // Stops the workers and joins every thread (used by tests and the command-line tool).
  void stop();

 private:
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> keep_running_;
  asio::thread_pool blocking_;
  std::vector<std::thread> workers_;
  bool stopped_ = false;
};

}  // namespace tervalo
