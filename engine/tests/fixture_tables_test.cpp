// Runs the shared fixture tables (tests/fixtures/*.json) against the native build through the
// export table. The Node tests run the same tables against the wasm module through its glue,
// so both builds must answer byte for byte alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "export_dispatch.hpp"
#include "json/json_parse.hpp"
#include "json/json_write.hpp"

namespace tervalo::engine {
namespace {

struct FixtureCase {
  std::string file;
  std::string description;
  std::string call;
  std::vector<ExportArgument> args;
  json::Value expected;
};

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<FixtureCase> load_fixtures() {
  std::vector<FixtureCase> cases;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(TERVALO_ENGINE_FIXTURES)) {
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    const auto table = json::parse(read_file(path));
    if (!table || !table->is_array()) {
      ADD_FAILURE() << path << ": " << (table ? "not an array" : table.error());
      continue;
    }
    for (const json::Value& row : table->as_array()) {
      FixtureCase fixture{path.stem().string(),
                          row.find("case")->as_string(),
                          row.find("call")->as_string(),
                          {},
                          *row.find("result")};
      for (const json::Value& arg : row.find("args")->as_array()) {
        if (arg.is_string()) {
          fixture.args.emplace_back(arg.as_string());
        } else {
          fixture.args.emplace_back(arg.as_int());
        }
      }
      cases.push_back(std::move(fixture));
    }
  }
  return cases;
}

const std::vector<FixtureCase>& fixtures() {
  static const std::vector<FixtureCase> loaded = load_fixtures();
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

class FixtureTable : public testing::TestWithParam<std::size_t> {};

TEST_P(FixtureTable, AnswersAsTheTableSays) {
  const FixtureCase& fixture = fixtures()[GetParam()];
  SCOPED_TRACE(fixture.file + ": " + fixture.description);
  const auto result = call_export(fixture.call, fixture.args);
  ASSERT_TRUE(result.has_value()) << fixture.call << " is not built or the arguments do not fit";
  EXPECT_EQ(json::write(as_json(*result)), json::write(fixture.expected));
}

std::string case_name(const testing::TestParamInfo<std::size_t>& info) {
  const FixtureCase& fixture = fixtures()[info.param];
  std::string name = fixture.file + "_" + std::to_string(info.param) + "_" + fixture.call;
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
      '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureTable, testing::Range<std::size_t>(0, fixtures().size()),
                         case_name);

TEST(FixtureTables, CoverEveryBuiltExport) {
  std::set<std::string> called;
  for (const FixtureCase& fixture : fixtures()) called.insert(fixture.call);
  for (const ExportSignature& signature : built_exports()) {
    EXPECT_TRUE(called.contains(std::string(signature.name)))
        << signature.name << " has no fixture case";
  }
}

}  // namespace
}  // namespace tervalo::engine
