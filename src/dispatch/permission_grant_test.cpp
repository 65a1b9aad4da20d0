/*
 * Tests the fixed grant through its public functions. Parameterized access cases pair a window
 * label, an origin flag and a command name with the exact refusal text, or with nullptr for a
 * pass. Further tests check how a granted call is split, the shape of the granted list, and which
 * opener addresses are allowed.
 */
#include "dispatch/permission_grant.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace tervalo {
namespace {

struct AccessCase {
  const char* name;
  const char* window_label;
  bool embedded_origin;
  const char* command;
  const char* refusal;  // nullptr: the call passes
};

class CommandAccess : public ::testing::TestWithParam<AccessCase> {};

TEST_P(CommandAccess, grants_or_refuses_with_the_acl_text) {
  const AccessCase& c = GetParam();
  const auto decision =
      decide_command_access(permission_grant(), c.window_label, c.embedded_origin, c.command);
  if (c.refusal == nullptr) {
    EXPECT_TRUE(decision.has_value()) << decision.error();
  } else {
    ASSERT_FALSE(decision.has_value());
    EXPECT_EQ(decision.error(), c.refusal);
  }
}

// The cases cover the framework commands in the list and names outside it, including a plugin with
// no command and a case mismatch. They also cover the wrong window and a page of another origin.
// Program names, even unknown ones like "JS_LOG", pass here and are left for the dispatcher to
// refuse.
INSTANTIATE_TEST_SUITE_P(
    Decisions, CommandAccess,
    ::testing::Values(
        AccessCase{"event_listen_in_main", "main", true, "plugin:event|listen", nullptr},
        AccessCase{"event_unlisten_in_main", "main", true, "plugin:event|unlisten", nullptr},
        AccessCase{"window_title_query", "main", true, "plugin:window|title", nullptr},
        AccessCase{"opener_open_url", "main", true, "plugin:opener|open_url", nullptr},
        AccessCase{"set_title_is_not_granted", "main", true, "plugin:window|set_title",
                   "Command plugin:window|set_title not allowed by ACL"},
        AccessCase{"close_is_not_granted", "main", true, "plugin:window|close",
                   "Command plugin:window|close not allowed by ACL"},
        AccessCase{"unknown_plugin", "main", true, "plugin:shell|execute",
                   "Command plugin:shell|execute not allowed by ACL"},
        AccessCase{"plugin_without_command", "main", true, "plugin:event",
                   "Command plugin:event not allowed by ACL"},
        AccessCase{"name_differs_in_case", "main", true, "plugin:Event|listen",
                   "Command plugin:Event|listen not allowed by ACL"},
        AccessCase{"another_window_gets_nothing", "second", true, "plugin:event|listen",
                   "Command plugin:event|listen not allowed by ACL"},
        AccessCase{"a_remote_page_gets_nothing", "main", false, "plugin:app|name",
                   "Command plugin:app|name not allowed by ACL"},
        AccessCase{"program_command_passes_unchecked", "main", true, "get_cache_file_path",
                   nullptr},
        AccessCase{"program_command_in_another_window", "second", true, "js_log", nullptr},
        AccessCase{"unknown_program_name_goes_on_to_the_dispatcher", "main", true, "JS_LOG",
                   nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Also shows that a program name yields ProgramCommandCall, which carries no plugin or command
// fields.
TEST(CommandAccess, granted_framework_call_names_its_plugin_and_command) {
  const auto decision =
      decide_command_access(permission_grant(), "main", true, "plugin:app|version");
  ASSERT_TRUE(decision.has_value());
  const auto* call = std::get_if<FrameworkCommandCall>(&*decision);
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->plugin, "app");
  EXPECT_EQ(call->command, "version");
  EXPECT_TRUE(std::holds_alternative<ProgramCommandCall>(
      *decide_command_access(permission_grant(), "main", true, "js_log")));
}

TEST(PermissionGrant, lists_the_plugins_queries_and_no_window_changes) {
  const PermissionGrant& grant = permission_grant();
  EXPECT_EQ(grant.window_label, "main");
  // Sortedness is what makes the binary search in decide_command_access find every entry, and
  // adjacent_find on a sorted range finds any duplicate.
  EXPECT_TRUE(std::is_sorted(grant.commands.begin(), grant.commands.end()));
  EXPECT_EQ(std::adjacent_find(grant.commands.begin(), grant.commands.end()), grant.commands.end());
  std::map<std::string_view, int> per_plugin;
  for (std::string_view command : grant.commands)
    ++per_plugin[command.substr(0, command.find('|'))];
  // The per-plugin counts add up to 90, the array's size. Among the window commands, every entry
  // is a query such as is_* or a size or position, and none changes the window.
  const std::map<std::string_view, int> expected = {
      {"app", 7},  {"event", 4},     {"image", 5}, {"menu", 22},   {"opener", 2},
      {"path", 8}, {"resources", 1}, {"tray", 11}, {"webview", 4}, {"window", 26}};
  EXPECT_EQ(per_plugin, expected);
}

struct OpenerCase {
  const char* url;
  bool allowed;
};

class OpenerScope : public ::testing::TestWithParam<OpenerCase> {};

TEST_P(OpenerScope, opens_only_mail_telephone_and_web_addresses) {
  const auto checked = check_opener_url(permission_grant(), GetParam().url);
  EXPECT_EQ(checked.has_value(), GetParam().allowed);
  if (!GetParam().allowed) {
    EXPECT_EQ(checked.error(), std::string("Not allowed to open url ") + GetParam().url);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Urls, OpenerScope,
    ::testing::Values(OpenerCase{"tel:+49301234", true}, OpenerCase{"mailto:a@example.com", true},
                      OpenerCase{"https://example.com/x?y=1", true},
                      OpenerCase{"http://example.com", true}, OpenerCase{"http://", true},
                      OpenerCase{"file:///etc/passwd", false},
                      OpenerCase{"HTTPS://example.com", false},
                      OpenerCase{"javascript:alert(1)", false},
                      OpenerCase{"tervalo://localhost/index.html", false},
                      OpenerCase{" https://example.com", false}, OpenerCase{"", false}));

}  // namespace
}  // namespace tervalo
