/*
 * Runs build_app_context on a pthread with a stack of kContextThreadStack bytes and joins it; Job
 * carries the file table in and the built context out.
 */
#include "shell/app_context_thread.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string_view>

namespace tervalo::shell {
namespace {

struct Job {
  const EmbeddedFileTable& files;
  std::optional<AppContext> context;
};

void* build(void* data) {
  auto& job = *static_cast<Job*>(data);
  try {
    job.context = build_app_context(job.files);
  } catch (const std::exception&) {
    // Only write and _Exit are used here: the process ends at once with status 101, without
    // running destructors or exit handlers.
    constexpr std::string_view kLine =
        "the generated application context failed during its creation\n";
    (void)!::write(STDERR_FILENO, kLine.data(), kLine.size());
    std::_Exit(101);
  }
  return nullptr;
}

}  // namespace

std::expected<AppContext, std::string> build_app_context_on_own_thread(
    const EmbeddedFileTable& files) {
  Job job{files, std::nullopt};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int status = pthread_attr_setstacksize(&attributes, kContextThreadStack);
  pthread_t thread{};
  if (status == 0) status = pthread_create(&thread, &attributes, build, &job);
  pthread_attr_destroy(&attributes);
  // The attribute and create calls return an error number rather than setting errno, so strerror
  // takes status.
  if (status != 0) return std::unexpected(std::string(std::strerror(status)));
  pthread_join(thread, nullptr);
  // A build that returned has set the context, since a throwing one ends the process.
  return std::move(*job.context);
}

}  // namespace tervalo::shell
