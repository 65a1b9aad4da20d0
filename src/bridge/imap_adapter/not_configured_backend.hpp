#pragma once
// Services an account could offer beside mail (such as calendars and address books). No account
// configures one, so every entry carries the not-configured form, which lists nothing and
// refuses every change.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace tervalo {

// One item of such a service: its address within the service and its content.
struct AuxItem {
  std::string href;
  std::string body;
};

class AuxBackend {
 public:
  virtual ~AuxBackend() = default;
  virtual std::expected<std::vector<AuxItem>, std::string> list_collections() = 0;
  virtual std::expected<std::vector<AuxItem>, std::string> list_items() = 0;
  virtual std::expected<void, std::string> put_item(const AuxItem& item,
                                                    std::string_view collection) = 0;
  virtual std::expected<void, std::string> move_item(const AuxItem& item, std::string_view from,
                                                     std::string_view to) = 0;
  virtual std::expected<void, std::string> synchronize() = 0;
};

class NotConfiguredBackend final : public AuxBackend {
 public:
  std::expected<std::vector<AuxItem>, std::string> list_collections() override;
  std::expected<std::vector<AuxItem>, std::string> list_items() override;
  std::expected<void, std::string> put_item(const AuxItem& item,
                                            std::string_view collection) override;
  std::expected<void, std::string> move_item(const AuxItem& item, std::string_view from,
                                             std::string_view to) override;
  std::expected<void, std::string> synchronize() override;
};

}  // namespace tervalo
