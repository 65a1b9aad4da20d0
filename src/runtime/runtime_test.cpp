#include "runtime/runtime.hpp"

#include <gtest/gtest.h>

#include <asio/use_future.hpp>
#include <map>
#include <string>
#include <thread>

namespace tervalo {
namespace {

// The blocking job owns heap data: moving it through the pool and back must neither copy it
// twice nor destroy it twice.
TEST(Runtime, BlockingJobRunsOffTheWorkersAndResumesOnThem) {
  Runtime runtime(2, 2);
  auto task = [&runtime]() -> asio::awaitable<std::string> {
    std::map<std::string, std::string> owned{{"key", "value"}};
    const auto worker = std::this_thread::get_id();
    auto job = [owned = std::move(owned), worker]() {
      return std::pair(owned.at("key"), std::this_thread::get_id() != worker);
    };
    auto [text, ran_elsewhere] = co_await runtime.run_blocking(std::move(job));
    EXPECT_TRUE(ran_elsewhere);
    co_await runtime.run_blocking([] {});
    co_return text;
  };
  auto answer = asio::co_spawn(runtime.executor(), task(), asio::use_future);
  EXPECT_EQ(answer.get(), "value");
}

}  // namespace
}  // namespace tervalo
