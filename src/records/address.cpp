/*
 * Converts Address lists between a compact JSON text form and parsed json::Value trees. The text
 * reader walks a streaming json::Reader. The value reader walks a parsed tree. Both hand each
 * recognised member to a callback as an index into kFields, and field_of maps that index to a
 * member of Address. So the order of kFields and the mapping in field_of must agree. Text writing
 * builds the string by hand. The value form goes through json::Object.
 */
#include "records/address.hpp"

#include <array>

#include "json/json_describe.hpp"
#include "json/json_reader.hpp"
#include "json/json_record_reader.hpp"
#include "json/json_write.hpp"
#include "records/value_fields.hpp"

namespace tervalo {
namespace {

using json::Result;

// Rule position is the index the callbacks receive: 0 is name and 1 is email. The tests show the
// same order used for the array form, where ["A","a@b"] reads as name "A", email "a@b".
constexpr std::array<json::FieldRule, 2> kFields = {{
    {"name", json::Presence::required},
    {"email", json::Presence::required},
}};
constexpr json::RecordShape kShape{"Address", kFields};

// Any index other than 0 selects email, so a third rule added to kFields would also write into
// email.
std::string& field_of(Address& address, std::size_t index) {
  return index == 0 ? address.name : address.email;
}

}  // namespace

std::string write_address_list(const std::vector<Address>& addresses) {
  std::string out = "[";
  for (const Address& address : addresses) {
    // A size above 1 means at least one entry follows the opening bracket, so a comma is needed;
    // before the first entry the string is just "[".
    if (out.size() > 1) out.push_back(',');
    out.append("{\"name\":");
    json::append_string_literal(out, address.name);
    out.append(",\"email\":");
    json::append_string_literal(out, address.email);
    out.push_back('}');
  }
  out.push_back(']');
  return out;
}

// Any failure ends the read at once and drops all entries collected so far.
Result<std::vector<Address>> read_address_list(std::string_view text) {
  json::Reader reader(text);
  std::vector<Address> addresses;
  if (auto opened = reader.begin_array(); !opened)
    return std::unexpected(std::move(opened.error()));
  for (;;) {
    auto more = reader.next_element();
    if (!more) return std::unexpected(std::move(more.error()));
    // A false value means the closing bracket was reached.
    if (!*more) break;
    // The element is added before its record is read so the callback can fill it in place.
    Address& address = addresses.emplace_back();
    auto read = json::read_record(reader, kShape, [&address](json::Reader& r, std::size_t index) {
      return json::read_text(r, field_of(address, index));
    });
    if (!read) return std::unexpected(std::move(read.error()));
  }
  if (auto finished = reader.finish(); !finished)
    return std::unexpected(std::move(finished.error()));
  return addresses;
}

Result<Address> address_from_value(const json::Value& value) {
  Address address;
  auto read =
      json::read_record(value, kShape, [&address](const json::Value& member, std::size_t index) {
        return json::text_from_value(member, field_of(address, index));
      });
  if (!read) return std::unexpected(std::move(read.error()));
  return address;
}

Result<std::vector<Address>> addresses_from_value(const json::Value& value) {
  if (!value.is_array())
    return std::unexpected(json::invalid_type(json::describe(value), "a sequence"));
  std::vector<Address> addresses;
  addresses.reserve(value.as_array().size());
  for (const json::Value& element : value.as_array()) {
    // The first bad element fails the whole list, and its error carries no element index.
    auto address = address_from_value(element);
    if (!address) return std::unexpected(std::move(address.error()));
    addresses.push_back(std::move(*address));
  }
  return addresses;
}

void write_address_list_field(json::Object& object, std::string_view key,
                              const std::vector<Address>& addresses) {
  json::Array values;
  values.reserve(addresses.size());
  for (const Address& address : addresses) {
    json::Object entry;
    write_text_field(entry, "email", address.email);
    write_text_field(entry, "name", address.name);
    values.emplace_back(std::move(entry));
  }
  // insert_or_assign replaces any list already stored under the same key.
  object.insert_or_assign(std::string(key), json::Value(std::move(values)));
}

}  // namespace tervalo
