#pragma once
// A mail address with its display name: the text form the message cache keeps in its columns,
// the value form the page receives, and the reader of the page's sender and recipients.
#include <string>
#include <string_view>
#include <vector>

#include "json/json_result.hpp"
#include "json/json_value.hpp"

namespace tervalo {

struct Address {
  std::string name;  // "" when the address has no display name
  std::string email;

  friend bool operator==(const Address&, const Address&) = default;
};

// Text form: [{"name":...,"email":...},...] without white space.
std::string write_address_list(const std::vector<Address>& addresses);
// Strict reading of the text form; errors end with " at line L column C".
json::Result<std::vector<Address>> read_address_list(std::string_view text);

// From parsed values (the page's sender and recipient lists); errors carry no position.
json::Result<Address> address_from_value(const json::Value& value);
json::Result<std::vector<Address>> addresses_from_value(const json::Value& value);

// Adds `key` with the list as an array of {"email","name"} objects.
void write_address_list_field(json::Object& object, std::string_view key,
                              const std::vector<Address>& addresses);

}  // namespace tervalo
