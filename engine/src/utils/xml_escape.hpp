#pragma once
#include <string>
#include <string_view>

namespace tervalo::engine {

// Which characters besides & and < (always escaped) become entities. Each XML context needs its
// own set, and the texts already written out must stay byte for byte what they were. Control
// characters other than tab, line feed and carriage return are always left out: XML forbids
// them even as character references, so a text holding one is no longer well-formed.
struct XmlEscapes {
  bool greater_than = true;
  bool double_quote = true;
  bool apostrophe = true;
};

// Element text of a written element tree: & < > only.
inline constexpr XmlEscapes kXmlTextEscapes{
    .greater_than = true, .double_quote = false, .apostrophe = false};
// An attribute value of a written element tree, quoted with double quotes: & < " only.
inline constexpr XmlEscapes kXmlAttributeEscapes{
    .greater_than = false, .double_quote = true, .apostrophe = false};

// Appends `s` with the chosen characters written as entities and the forbidden controls left
// out.
void append_xml_escaped(std::string& out, std::string_view s, XmlEscapes escapes);

// Escapes the five XML special characters (& < > " ') as entities, the ampersand first so
// the entities are not escaped again, and drops the control characters XML forbids. Every XML
// text the engine builds goes through this.
std::string escapeXml(std::string_view s);

// The same but the apostrophe stays: the vCard writers keep it, and it needs no escape in
// element text or in an attribute value quoted with double quotes.
std::string escape_xml_keeping_apostrophe(std::string_view s);

}  // namespace tervalo::engine
