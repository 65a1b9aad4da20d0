#pragma once
// Runs one coroutine to its end for a test, on an io_context served by two threads so that
// completions may resume on either, as they do under the program's worker pool.
#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>
#include <thread>
#include <utility>

namespace tervalo::test {

template <class Coroutine>
auto run_coroutine(Coroutine coroutine) {
  asio::io_context io;
  auto result = asio::co_spawn(io, std::move(coroutine), asio::use_future);
  std::thread second_worker([&io] { io.run(); });
  io.run();
  second_worker.join();
  return result.get();
}

}  // namespace tervalo::test
