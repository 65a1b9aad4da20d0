/*
 * Tests argument extraction against the real command table, using cases whose exact error text
 * shows which argument failed first. It also tests that the table holds 31 distinct names.
 * Dispatch tests run invoke_handler on a live runtime with bridge state, turning each reply
 * callback into a future so that answers can be awaited and checked.
 */
#include "dispatch/invoke_handler.hpp"

#include <gtest/gtest.h>

#include <future>
#include <set>

#include "bridge/startup.hpp"
#include "json/json_parse.hpp"
#include "json/json_write.hpp"
#include "platform/app_log.hpp"
#include "runtime/runtime.hpp"
#include "tests/temp_dir.hpp"

namespace tervalo {
namespace {

// EXPECT rather than ASSERT, so a bad JSON literal is reported but the test continues with a null
// value.
json::Value parse_or_die(std::string_view text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value ? *value : json::Value();
}

struct ExtractionCase {
  const char* command;
  const char* args;  // JSON text, or nullptr for a bytes payload
  const char* error;
};

class ArgumentExtraction : public ::testing::TestWithParam<ExtractionCase> {};

TEST_P(ArgumentExtraction, FirstFailingArgumentDecidesTheAnswer) {
  const auto& c = GetParam();
  const CommandSpec* spec = find_command(c.command);
  ASSERT_NE(spec, nullptr);
  // Starts as a bytes payload and is replaced only when the case gives JSON text, so a null `args`
  // exercises the bytes path.
  CommandPayload payload = RawBytesPayload{};
  if (c.args != nullptr) payload = parse_or_die(c.args);
  auto args = extract_command_args(spec->name, spec->args, payload);
  ASSERT_FALSE(args.has_value());
  EXPECT_EQ(args.error(), c.error);
}

// Each error names the first failing argument in declaration order. For example, the bytes case
// reports `level` because js_log declares it before `msg`. A null `level` is refused as a type
// error, because null counts as absence only for optional kinds. 4294967296 is one past the u32
// maximum, while 4294967295 passes in the next test.
INSTANTIATE_TEST_SUITE_P(
    Errors, ArgumentExtraction,
    ::testing::Values(
        ExtractionCase{
            "js_log", R"({"level":"INFO"})",
            "invalid args `msg` for command `js_log`: command js_log missing required key msg"},
        ExtractionCase{"js_log", R"({"level":5,"msg":"x"})",
                       "invalid args `level` for command `js_log`: invalid type: integer `5`, "
                       "expected a string"},
        ExtractionCase{
            "js_log", R"({"level":null,"msg":"x"})",
            "invalid args `level` for command `js_log`: invalid type: null, expected a string"},
        ExtractionCase{
            "js_log", nullptr,
            "invalid args `level` for command `js_log`: command js_log expected a value for key "
            "level but the IPC call used a bytes payload"},
        ExtractionCase{
            "imap_list_messages", R"({"accountId":"a","mailbox":"INBOX","limit":-1})",
            "invalid args `limit` for command `imap_list_messages`: invalid value: integer `-1`, "
            "expected u32"},
        ExtractionCase{
            "imap_list_messages", R"({"accountId":"a","mailbox":"INBOX","limit":1.5})",
            "invalid args `limit` for command `imap_list_messages`: invalid type: floating point "
            "`1.5`, expected u32"},
        ExtractionCase{
            "imap_list_messages", R"({"accountId":"a","mailbox":"INBOX","limit":4294967296})",
            "invalid args `limit` for command `imap_list_messages`: invalid value: integer "
            "`4294967296`, expected u32"},
        ExtractionCase{"imap_get_message", R"({"accountId":"a","mailbox":"INBOX","uid":42})",
                       "invalid args `uid` for command `imap_get_message`: invalid type: integer "
                       "`42`, expected a "
                       "string"},
        ExtractionCase{
            "imap_set_flags_batch", R"({"accountId":"a","mailbox":"m","uids":"1","flags":[]})",
            "invalid args `uids` for command `imap_set_flags_batch`: invalid type: string \"1\", "
            "expected a sequence"},
        ExtractionCase{"imap_set_flags",
                       R"({"accountId":"a","mailbox":"m","uid":"1","flags":["\\Seen",3]})",
                       "invalid args `flags` for command `imap_set_flags`: invalid type: integer "
                       "`3`, expected a "
                       "string"},
        ExtractionCase{
            "imap_send_message", R"({"accountId":"a"})",
            "invalid args `msg` for command `imap_send_message`: command imap_send_message missing "
            "required key msg"},
        ExtractionCase{"proxy_fetch", R"({"url":"u","method":"GET","cookie":7})",
                       "invalid args `cookie` for command `proxy_fetch`: invalid type: integer "
                       "`7`, expected a "
                       "string"}));

// Shows three ways a key can be left out for optional kinds: `field` is null, `mailbox` is absent,
// and the undeclared `extra` is ignored without an error.
TEST(ArgumentExtraction, OptionalArgumentsTakeNullOrAbsenceAsNoValue) {
  const CommandSpec* spec = find_command("imap_search_messages");
  ASSERT_NE(spec, nullptr);
  auto args = extract_command_args(
      spec->name, spec->args, parse_or_die(R"({"accountId":"a","q":"x","field":null,"extra":1})"));
  ASSERT_TRUE(args.has_value()) << args.error();
  EXPECT_EQ(args->text("q"), "x");
  EXPECT_FALSE(args->optional_text("field").has_value());
  EXPECT_FALSE(args->optional_text("mailbox").has_value());

  const CommandSpec* list = find_command("imap_list_messages");
  auto limited =
      extract_command_args(list->name, list->args,
                           parse_or_die(R"({"accountId":"a","mailbox":"m","limit":4294967295})"));
  ASSERT_TRUE(limited.has_value());
  EXPECT_EQ(limited->optional_whole("limit"), 4294967295u);
}

// The set drops duplicates, so equal sizes prove that no name appears twice in the table.
TEST(CommandTable, HoldsTheThirtyOneCommandsOnce) {
  std::set<std::string_view> names;
  for (const auto& spec : command_table()) names.insert(spec.name);
  EXPECT_EQ(names.size(), command_table().size());
  EXPECT_EQ(names.size(), 31u);
}

// Keeps the account store of these tests out of the real home folder.
struct PrivateDataHome {
  testing::TempDir dir;
  PrivateDataHome() { setenv("XDG_DATA_HOME", dir.path().c_str(), 1); }
};

// Members are built in declaration order, so the data home is redirected before make_bridge_state
// runs, and the runtime exists before the state and context that use it.
class Dispatch : public ::testing::Test {
 protected:
  PrivateDataHome data_home;
  Runtime runtime{2, 2};
  BridgeState state = make_bridge_state(runtime);
  CommandContext context{state, runtime};

  // The promise sits behind a shared_ptr because std::function needs a copyable callable and
  // std::promise can only be moved.
  std::future<CommandResult> invoke(std::string_view name, std::string_view args, bool* handled) {
    auto promise = std::make_shared<std::promise<CommandResult>>();
    auto future = promise->get_future();
    *handled = invoke_handler(context, name, parse_or_die(args),
                              [promise](CommandResult r) { promise->set_value(std::move(r)); });
    return future;
  }
};

TEST_F(Dispatch, NamesMatchExactlyAndUnknownNamesAreNotHandled) {
  // Matching is exact: a different case, a trailing space, the empty name and a strict prefix are
  // all unhandled.
  for (const char* name : {"JS_LOG", "js_log ", "Js_log", "", "js_lo"}) {
    bool handled = true;
    invoke(name, "{}", &handled);
    EXPECT_FALSE(handled) << name;
  }
  EXPECT_EQ(command_not_found_text("JS_LOG"), "Command JS_LOG not found");
}

// Twenty requests are started before any answer is awaited, so they overlap on the runtime's
// threads. Each future must receive exactly one value.
TEST_F(Dispatch, OverlappingLogRequestsAreEachAnsweredOnceWithNull) {
  testing::TempDir dir;
  // Points XDG_RUNTIME_DIR at a temporary folder before any line is written; the test then reads
  // whatever file log_file_path names.
  setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
  std::vector<std::future<CommandResult>> answers;
  for (int i = 0; i < 20; ++i) {
    bool handled = false;
    answers.push_back(invoke(
        "js_log", R"({"level":"INFO","msg":"line )" + std::to_string(i) + R"("})", &handled));
    ASSERT_TRUE(handled);
  }
  for (auto& answer : answers) {
    auto result = answer.get();
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_FALSE(result->has_value());  // nothing: the page receives null
  }
  const std::string log = testing::read_file(log_file_path().value());
  // Only the presence of each line is checked, not its order, because the overlapping tasks may
  // write in any order.
  for (int i = 0; i < 20; ++i) {
    EXPECT_NE(log.find("] [INFO] line " + std::to_string(i) + "\n"), std::string::npos) << i;
  }
}

}  // namespace
}  // namespace tervalo
