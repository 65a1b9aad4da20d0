/*
 * Turns the target into a URI and passes it to GIO's default-handler launch. Text not starting
 * with '/' is taken as a URI unchanged. An absolute path is refused if it is a program file, and
 * otherwise converted with g_filename_to_uri.
 */
#include "platform/system_opener.hpp"

#include <gio/gio.h>

#include <filesystem>

#include "platform/executable_file.hpp"

namespace tervalo {
namespace {

constexpr std::string_view kOpenFailed = "open failed: ";

std::expected<std::string, std::string> uri_of_target(std::string_view target) {
  if (!target.starts_with('/')) return std::string(target);
  const std::filesystem::path file(target);
  if (is_program_file(file)) {
    return std::unexpected(std::string(kOpenFailed) + "the file " + file.filename().string() +
                           " is a program and is not opened");
  }
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(file.c_str(), nullptr, &error);
  if (uri == nullptr) {
    std::string message = std::string(kOpenFailed) + error->message;
    g_error_free(error);
    return std::unexpected(std::move(message));
  }
  std::string result(uri);
  g_free(uri);
  return result;
}

}  // namespace

std::expected<void, std::string> open_with_system(std::string_view target) {
  auto uri = uri_of_target(target);
  if (!uri) return std::unexpected(uri.error());
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri->c_str(), nullptr, &error)) {
    // GIO can report failure without setting the error, so the message falls back to "no handler",
    // and the error is freed only when one is present.
    std::string message = std::string(kOpenFailed) + (error ? error->message : "no handler");
    if (error) g_error_free(error);
    return std::unexpected(std::move(message));
  }
  return {};
}

}  // namespace tervalo
