// Runs the shared fixture tables (tests/fixtures/*.json) against the native build through the
// export table. The Node tests run the same tables against the wasm module through its glue,
// so both builds must answer byte for byte alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "export_dispatch.hpp"
#include "json/json_parse.hpp"
#include "json/json_write.hpp"
#include "utils/host.hpp"

namespace tervalo::engine {
namespace {

// One row of a fixture table, flattened for a single call: the file's stem, the row's "case" text,
// the export name, its arguments and the expected "result".
struct FixtureCase {
  std::string file;
  std::string description;
  std::string call;
  std::vector<ExportArgument> args;
  json::Value expected;
  // The row's "host": a fixed clock ("nowMs") and the random numbers the call draws in turn
  // ("random", repeated from the start when used up).
  std::optional<double> now_ms;
  std::vector<double> random;
};

double number_of(const json::Value& value) {
  return value.is_float() ? value.as_double() : static_cast<double>(value.as_int());
}

// A row without "host" or without "nowMs" gives nullopt, and then the real clock stays in place.
std::optional<double> host_clock(const json::Value& row) {
  const json::Value* host = row.find("host");
  const json::Value* now_ms = host == nullptr ? nullptr : host->find("nowMs");
  if (now_ms == nullptr) return std::nullopt;
  return number_of(*now_ms);
}

// Empty when the row has no list, and FixedHost then keeps the real generator.
std::vector<double> host_random(const json::Value& row) {
  const json::Value* host = row.find("host");
  const json::Value* random = host == nullptr ? nullptr : host->find("random");
  std::vector<double> numbers;
  if (random != nullptr) {
    for (const json::Value& number : random->as_array()) numbers.push_back(number_of(number));
  }
  return numbers;
}

// Serves the row's fixed host values for the length of one call, the others unchanged.
class FixedHost {
 public:
  explicit FixedHost(const FixtureCase& fixture) {
    // replace_host_functions hands back the set it replaces. Swapping in {} just reads out the
    // current functions, so the copy changes only the row's fields and keeps the rest.
    saved_ = host::replace_host_functions({});
    host::HostFunctions fixed = saved_;
    if (fixture.now_ms) fixed.now_ms = [ms = *fixture.now_ms] { return ms; };
    if (!fixture.random.empty()) {
      // next lives inside the lambda, so it counts across the draws of one call. For example, with
      // [0.1, 0.7] the draws give 0.1, 0.7, 0.1, and so on.
      fixed.random_unit = [numbers = fixture.random, next = std::size_t{0}]() mutable {
        return numbers[next++ % numbers.size()];
      };
    }
    host::replace_host_functions(std::move(fixed));
  }
  // Restores the saved functions when the case ends. Copying is deleted because two copies would
  // restore twice.
  ~FixedHost() { host::replace_host_functions(std::move(saved_)); }
  FixedHost(const FixedHost&) = delete;
  FixedHost& operator=(const FixedHost&) = delete;

 private:
  host::HostFunctions saved_;
};

std::string read_file(const std::filesystem::path& path) {
  // Binary mode reads the bytes unchanged, with no newline translation.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<FixtureCase> load_fixtures() {
  std::vector<FixtureCase> cases;
  std::vector<std::filesystem::path> files;
  // TERVALO_ENGINE_FIXTURES names the table directory, and only .json files are taken.
  for (const auto& entry : std::filesystem::directory_iterator(TERVALO_ENGINE_FIXTURES)) {
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  }
  // directory_iterator gives no fixed order. Sorting keeps row indices, and so the test names, the
  // same from run to run.
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    const auto table = json::parse(read_file(path));
    if (!table || !table->is_array()) {
      // A file that does not parse, or is not an array, records one failure and adds no rows.
      ADD_FAILURE() << path << ": " << (table ? "not an array" : table.error());
      continue;
    }
    for (const json::Value& row : table->as_array()) {
      FixtureCase fixture{path.stem().string(),
                          row.find("case")->as_string(),
                          row.find("call")->as_string(),
                          {},
                          *row.find("result"),
                          host_clock(row),
                          host_random(row)};
      // A string argument stays a string, and any other value is read as an integer. So tables
      // pass only these two kinds.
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
  // Loaded once, on first use. INSTANTIATE_TEST_SUITE_P needs the count when tests are registered,
  // and every test then indexes this same list.
  static const std::vector<FixtureCase> loaded = load_fixtures();
  return loaded;
}

// An empty answer (monostate) becomes JSON null, and any other alternative converts straight into
// a json::Value.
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
  // The host is fixed before the call and put back when host leaves scope at the end of the test.
  const FixedHost host(fixture);
  const auto result = call_export(fixture.call, fixture.args);
  // call_export answers nullopt when the name is not a built export or the arguments do not match
  // its signature.
  ASSERT_TRUE(result.has_value()) << fixture.call << " is not built or the arguments do not fit";
  // Compares the written texts rather than the values, so the check is byte for byte, as on the
  // wasm side.
  EXPECT_EQ(json::write(as_json(*result)), json::write(fixture.expected));
}

std::string case_name(const testing::TestParamInfo<std::size_t>& info) {
  const FixtureCase& fixture = fixtures()[info.param];
  // The index keeps names unique when one file calls the same export twice. Characters other than
  // letters and digits become _ so that gtest accepts the name.
  std::string name = fixture.file + "_" + std::to_string(info.param) + "_" + fixture.call;
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
      '_');
  return name;
}

// One test per row, for indices 0 to size − 1.
INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureTable, testing::Range<std::size_t>(0, fixtures().size()),
                         case_name);

TEST(FixtureTables, CoverEveryBuiltExport) {
  std::set<std::string> called;
  for (const FixtureCase& fixture : fixtures()) called.insert(fixture.call);
  // Fails once for each built export that no row calls, so any new export needs a fixture row.
  for (const ExportSignature& signature : built_exports()) {
    EXPECT_TRUE(called.contains(std::string(signature.name)))
        << signature.name << " has no fixture case";
  }
}

}  // namespace
}  // namespace tervalo::engine
