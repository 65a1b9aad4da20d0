#pragma once
// The vCard writes the kind of an e-mail address, telephone number or postal address as the
// name of an empty element (<HOME/>, <MOBILE/>). The kind comes from a form, so only plain
// names pass: anything else is written as WORK rather than reach the markup.
#include <string>
#include <string_view>

namespace tervalo::engine {

// The type in capitals; "WORK" when it is empty or not a capital letter followed by capitals,
// digits and "-".
std::string vcard_type_name(std::string_view type);

// The same, with CELL written as MOBILE, the vCard's name for a mobile telephone.
std::string vcard_phone_type_name(std::string_view type);

}  // namespace tervalo::engine
