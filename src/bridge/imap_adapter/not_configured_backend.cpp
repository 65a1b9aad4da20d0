/*
 * Every entry of the not-configured backend: both listings succeed with an empty vector, while
 * put, move and synchronize fail with "not configured".
 */
#include "bridge/imap_adapter/not_configured_backend.hpp"

namespace tervalo {
namespace {

std::unexpected<std::string> not_configured() {
  return std::unexpected(std::string("not configured"));
}

}  // namespace

// An empty braced return builds the expected's value, an empty vector, not an error.
std::expected<std::vector<AuxItem>, std::string> NotConfiguredBackend::list_collections() {
  return {};
}

std::expected<std::vector<AuxItem>, std::string> NotConfiguredBackend::list_items() {
  return {};
}

std::expected<void, std::string> NotConfiguredBackend::put_item(const AuxItem&, std::string_view) {
  return not_configured();
}

std::expected<void, std::string> NotConfiguredBackend::move_item(const AuxItem&, std::string_view,
                                                                 std::string_view) {
  return not_configured();
}

std::expected<void, std::string> NotConfiguredBackend::synchronize() {
  return not_configured();
}

}  // namespace tervalo
