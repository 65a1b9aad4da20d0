#pragma once
// A parsed JSON value. Integers and floating-point numbers stay apart (1 and 1.0 are
// different values), and object keys are kept in ascending byte order, which is the
// order in which answers reach the page.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tervalo::json {

enum class Kind { null, boolean, integer, unsigned_integer, floating, string, array, object };

class Value;

// A number as the reader found it, before it becomes a Value: kind is integer (fits an int64),
// unsigned_integer (2^63 to 2^64-1) or floating (written with a fraction or an exponent, or an
// integer outside both ranges, or -0).
struct Number {
  Kind kind = Kind::integer;
  std::int64_t integer = 0;        // kind integer
  std::uint64_t big_unsigned = 0;  // kind unsigned_integer
  double floating = 0.0;           // kind floating
};

using Array = std::vector<Value>;
// std::less<> makes lookups by string_view possible; std::string compares bytes as unsigned.
using Object = std::map<std::string, Value, std::less<>>;

class Value {
 public:
  Value() : data_(nullptr) {}
  Value(std::nullptr_t) : data_(nullptr) {}
  Value(bool b) : data_(b) {}
  Value(int i) : data_(static_cast<std::int64_t>(i)) {}
  Value(long i) : data_(static_cast<std::int64_t>(i)) {}
  Value(long long i) : data_(static_cast<std::int64_t>(i)) {}
  // Unsigned values that fit an int64 are stored as signed, so one number has one representation.
  Value(unsigned u) : data_(static_cast<std::int64_t>(u)) {}
  Value(unsigned long u) { set_unsigned(u); }
  Value(unsigned long long u) { set_unsigned(u); }
  Value(double d) : data_(d) {}
  Value(const char* s) : data_(std::string(s)) {}
  Value(std::string s) : data_(std::move(s)) {}
  Value(std::string_view s) : data_(std::string(s)) {}
  Value(Array a) : data_(std::move(a)) {}
  Value(Object o) : data_(std::move(o)) {}
  explicit Value(const Number& n) {
    switch (n.kind) {
      case Kind::unsigned_integer:
        data_ = n.big_unsigned;
        break;
      case Kind::floating:
        data_ = n.floating;
        break;
      default:
        data_ = n.integer;
        break;
    }
  }

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool is_null() const { return kind() == Kind::null; }
  bool is_bool() const { return kind() == Kind::boolean; }
  // True for both integer kinds: the number was written without fraction or exponent.
  bool is_integer() const { return kind() == Kind::integer || kind() == Kind::unsigned_integer; }
  bool is_float() const { return kind() == Kind::floating; }
  bool is_string() const { return kind() == Kind::string; }
  bool is_array() const { return kind() == Kind::array; }
  bool is_object() const { return kind() == Kind::object; }

  bool as_bool() const { return std::get<bool>(data_); }
  // Only for kind integer (a value below 2^63).
  std::int64_t as_int() const { return std::get<std::int64_t>(data_); }
  // Only for kind unsigned_integer (a value of 2^63 or more).
  std::uint64_t as_big_uint() const { return std::get<std::uint64_t>(data_); }
  double as_double() const { return std::get<double>(data_); }
  const std::string& as_string() const { return std::get<std::string>(data_); }
  std::string& as_string() { return std::get<std::string>(data_); }
  const Array& as_array() const { return std::get<Array>(data_); }
  Array& as_array() { return std::get<Array>(data_); }
  const Object& as_object() const { return std::get<Object>(data_); }
  Object& as_object() { return std::get<Object>(data_); }

  // Member lookup on an object; nullptr when absent or when this is no object.
  const Value* find(std::string_view key) const {
    if (!is_object()) return nullptr;
    auto it = as_object().find(key);
    return it == as_object().end() ? nullptr : &it->second;
  }

  friend bool operator==(const Value&, const Value&) = default;

 private:
  void set_unsigned(unsigned long long u) {
    if (u <= static_cast<unsigned long long>(INT64_MAX)) {
      data_ = static_cast<std::int64_t>(u);
    } else {
      data_ = static_cast<std::uint64_t>(u);
    }
  }

  std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, double, std::string, Array,
               Object>
      data_;
};

}  // namespace tervalo::json
