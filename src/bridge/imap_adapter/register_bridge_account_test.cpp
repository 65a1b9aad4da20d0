/*
 * Checks how an AccountConfig becomes the connection fields of an ImapAdapter, how
 * register_bridge_account fills and replaces an AccountMap entry, and how NotConfiguredBackend
 * answers. Each test builds its own Runtime and config, so the tests share no state. The adapter
 * is expected to keep a pointer to the very Runtime it was given.
 */
#include "bridge/imap_adapter/register_bridge_account.hpp"

#include <gtest/gtest.h>

#include "bridge/imap_adapter/imap_adapter.hpp"
#include "bridge/imap_adapter/not_configured_backend.hpp"
#include "runtime/runtime.hpp"

namespace tervalo {
namespace {

// Only id, username and password are set; hosts, ports and TLS keep the AccountConfig defaults,
// which the first test relies on to see the fallback values.
AccountConfig config_with(std::string id, std::string password) {
  AccountConfig config;
  config.id = std::move(id);
  config.username = "me";
  config.password = std::move(password);
  return config;
}

// With no host configured, both hosts come out empty while the ports fall back to 993 for IMAP and
// 587 for SMTP. The SMTP credentials are taken from the account's username and password.
TEST(ConnectionParams, AbsentHostsAreEmptyAndAbsentPortsTakeTheDefaults) {
  Runtime runtime{1, 1};
  const ImapAdapter adapter = connection_params_from_config(config_with("a", "pw"), runtime);
  EXPECT_EQ(adapter.id, "a");
  EXPECT_EQ(adapter.imap_host, "");
  EXPECT_EQ(adapter.imap_port, 993);
  EXPECT_EQ(adapter.smtp_host, "");
  EXPECT_EQ(adapter.smtp_port, 587);
  EXPECT_EQ(adapter.smtp_username, "me");
  EXPECT_EQ(adapter.smtp_password, "pw");
  EXPECT_EQ(adapter.runtime, &runtime);
}

// A configured port of 0 is kept rather than replaced by 993, so only an absent port brings in the
// default.
TEST(ConnectionParams, ConfiguredValuesAreTakenAsTheyAreEvenPortZero) {
  Runtime runtime{1, 1};
  AccountConfig config = config_with("a", "pw");
  config.imap_host = "imap.example.org";
  config.imap_port = 0;
  config.smtp_host = "smtp.example.org";
  config.smtp_port = 2525;
  config.imap_tls = false;  // no effect: IMAP always runs over TLS
  const ImapAdapter adapter = connection_params_from_config(config, runtime);
  EXPECT_EQ(adapter.imap_host, "imap.example.org");
  EXPECT_EQ(adapter.imap_port, 0);
  EXPECT_EQ(adapter.smtp_host, "smtp.example.org");
  EXPECT_EQ(adapter.smtp_port, 2525);
}

// Registering id "a" twice must leave one entry. That entry holds the second config, a newly built
// ImapAdapter with the new password, and both aux_backend_a and aux_backend_b set. Each call
// returns the id.
TEST(RegisterBridgeAccount, ReRegisteringAnIdReplacesTheWholeEntry) {
  Runtime runtime{1, 1};
  AccountMap accounts;
  EXPECT_EQ(register_bridge_account(accounts, config_with("a", "old"), runtime), "a");
  const MailBackend* first_backend = accounts.at("a").mail_backend.get();
  EXPECT_EQ(register_bridge_account(accounts, config_with("a", "new"), runtime), "a");
  ASSERT_EQ(accounts.size(), 1u);
  const AccountEntry& entry = accounts.at("a");
  EXPECT_EQ(entry.config.password, "new");
  ASSERT_NE(entry.mail_backend, nullptr);
  EXPECT_NE(entry.mail_backend.get(), first_backend);
  const auto* adapter = dynamic_cast<const ImapAdapter*>(entry.mail_backend.get());
  ASSERT_NE(adapter, nullptr);
  EXPECT_EQ(adapter->password, "new");
  EXPECT_NE(entry.aux_backend_a, nullptr);
  EXPECT_NE(entry.aux_backend_b, nullptr);
}

// Listing succeeds with empty results, while put_item, move_item and synchronize each fail with
// the text "not configured".
TEST(NotConfiguredBackend, ListsNothingAndRefusesEveryChange) {
  NotConfiguredBackend backend;
  ASSERT_TRUE(backend.list_collections().has_value());
  EXPECT_TRUE(backend.list_collections()->empty());
  ASSERT_TRUE(backend.list_items().has_value());
  EXPECT_TRUE(backend.list_items()->empty());
  EXPECT_EQ(backend.put_item({}, "c").error(), "not configured");
  EXPECT_EQ(backend.move_item({}, "a", "b").error(), "not configured");
  EXPECT_EQ(backend.synchronize().error(), "not configured");
}

}  // namespace
}  // namespace tervalo
