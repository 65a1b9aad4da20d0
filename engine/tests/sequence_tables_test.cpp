// Runs the sequence tables (tests/sequences/*.json) against the native build: each case is a
// series of calls on the engine's one piece of state, the mail cache, with the answer of each
// call and the console lines it writes. The Node tests run the same tables against the wasm
// module. Every case starts and ends with an empty cache.
//
// A step holds "call", "args" and either "result" (the exact answer) or "search" ({"uids",
// "total"}: the uids of a search answer's results, in order, and its total), and optionally
// "console" (the exact lines written to the console's error output), and "now" (the clock's
// milliseconds during the call).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "export_dispatch.hpp"
#include "json/json_parse.hpp"
#include "json/json_write.hpp"
#include "utils/host.hpp"

namespace tervalo::engine {
namespace {

struct SequenceCase {
  std::string file;
  std::string description;
  json::Value steps;
};

std::filesystem::path sequences_dir() {
  return std::filesystem::path(TERVALO_ENGINE_FIXTURES).parent_path() / "sequences";
}

std::vector<SequenceCase> load_sequences() {
  std::vector<SequenceCase> cases;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(sequences_dir())) {
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const auto table = json::parse(text.str());
    if (!table || !table->is_array()) {
      ADD_FAILURE() << path << ": " << (table ? "not an array" : table.error());
      continue;
    }
    for (const json::Value& row : table->as_array()) {
      cases.push_back({path.stem().string(), row.find("case")->as_string(), *row.find("steps")});
    }
  }
  return cases;
}

const std::vector<SequenceCase>& sequences() {
  static const std::vector<SequenceCase> loaded = load_sequences();
  return loaded;
}

json::Value as_json(const ExportResult& result) {
  return std::visit(
      [](const auto& value) -> json::Value {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return nullptr;
        } else {
          return value;
        }
      },
      result);
}

// The uids and total of a search answer, in the table's {"uids","total"} form.
json::Value search_summary(const json::Value& result) {
  const auto answer = json::parse(result.is_string() ? result.as_string() : "null");
  if (!answer || !answer->is_object()) return nullptr;
  json::Array uids;
  for (const json::Value& entry : answer->find("results")->as_array())
    uids.push_back(*entry.find("uid"));
  json::Object summary;
  summary["uids"] = std::move(uids);
  summary["total"] = *answer->find("total");
  return summary;
}

// Collects the console lines written while it lives, and serves the step's clock.
class CapturedConsole {
 public:
  explicit CapturedConsole(const json::Value& step) {
    saved_ = host::replace_host_functions({});
    host::HostFunctions capturing = saved_;
    capturing.console_error = [this](std::string_view line) { lines.emplace_back(line); };
    if (const json::Value* now = step.find("now")) {
      capturing.now_ms = [ms = static_cast<double>(now->as_int())] { return ms; };
    }
    host::replace_host_functions(std::move(capturing));
  }
  ~CapturedConsole() { host::replace_host_functions(std::move(saved_)); }
  CapturedConsole(const CapturedConsole&) = delete;
  CapturedConsole& operator=(const CapturedConsole&) = delete;

  json::Array lines;

 private:
  host::HostFunctions saved_;
};

std::optional<ExportResult> call(const json::Value& step) {
  std::vector<ExportArgument> args;
  for (const json::Value& arg : step.find("args")->as_array()) {
    if (arg.is_string()) {
      args.emplace_back(arg.as_string());
    } else {
      args.emplace_back(arg.as_int());
    }
  }
  return call_export(step.find("call")->as_string(), args);
}

class SequenceTable : public testing::TestWithParam<std::size_t> {};

TEST_P(SequenceTable, AnswersEachStepAsTheTableSays) {
  const SequenceCase& sequence = sequences()[GetParam()];
  SCOPED_TRACE(sequence.file + ": " + sequence.description);
  call_export("cacheShutdown", {});
  std::size_t number = 0;
  for (const json::Value& step : sequence.steps.as_array()) {
    SCOPED_TRACE("step " + std::to_string(number++) + ": " + json::write(step));
    CapturedConsole console(step);
    const auto result = call(step);
    ASSERT_TRUE(result.has_value()) << "not built or the arguments do not fit";
    if (const json::Value* expected = step.find("result")) {
      EXPECT_EQ(json::write(as_json(*result)), json::write(*expected));
    }
    if (const json::Value* expected = step.find("search")) {
      EXPECT_EQ(json::write(search_summary(as_json(*result))), json::write(*expected));
    }
    const json::Value* lines = step.find("console");
    EXPECT_EQ(json::write(console.lines), json::write(lines != nullptr ? *lines : json::Array{}));
  }
  call_export("cacheShutdown", {});
}

std::string case_name(const testing::TestParamInfo<std::size_t>& info) {
  std::string name = sequences()[info.param].file + "_" + std::to_string(info.param);
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
      '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Sequences, SequenceTable,
                         testing::Range<std::size_t>(0, sequences().size()), case_name);

}  // namespace
}  // namespace tervalo::engine
