/*
 * Converts preference data into client JSON. processPrefsResponse walks the children of the prefs
 * element. It flattens most settings to their text, keeps DirectoryBooks whole, and decodes
 * MailboxesSort into per-mailbox sort orders. processDirectoryBooks reads a separate input object
 * rather than an element array and turns the configured books into name and base DN pairs.
 */
#include "processors/preference_processors.hpp"

#include "json/json_parse.hpp"
#include "json/json_write.hpp"
#include "processors/processor_frame.hpp"
#include "utils/json_object.hpp"

namespace tervalo::engine {

namespace {

// This base DN marks the domain book. It is both searched for among the configured books and given
// to the one that is added.
constexpr std::string_view domain_book_base = "$domain$";

// Each subKey child keyed by a mailbox name gives that mailbox's order. Unkeyed children and
// children with other tags are skipped.
json::Object mailbox_sort_orders(const json::Value& mailboxes_sort) {
  json::Object orders;
  for (const json::Value& entry : elementChildren(mailboxes_sort)) {
    const std::string_view mailbox = jsonStringField(entry, "key");
    if (elementTagName(entry) != "subKey" || mailbox.empty()) continue;
    // These defaults apply when an entry lacks field or order sub-keys.
    std::string_view field = "INTERNALDATE";
    std::string_view order = "desc";
    for (const json::Value& setting : elementChildren(entry)) {
      if (elementTagName(setting) != "subKey") continue;
      const std::string_view name = jsonStringField(setting, "key");
      if (name == "field") field = elementText(setting);
      if (name == "order") order = elementText(setting);
    }
    // insert_or_assign makes a repeated mailbox key keep its last entry.
    orders.insert_or_assign(std::string(mailbox), make_object("field", field, "order", order));
  }
  return orders;
}

json::Object directory_book(std::string_view name, std::string_view base) {
  return make_object("baseDN", base, "name", name);
}

}  // namespace

std::string processPrefsResponse(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  json::Object prefs;
  json::Object mailboxes_sort;
  if (const json::Value* prefs_element = findElementByTag(elements, "prefs")) {
    for (const json::Value& child : elementChildren(*prefs_element)) {
      const std::string_view tag = elementTagName(child);
      if (tag == "MailboxesSort") {
        mailboxes_sort = mailbox_sort_orders(child);
      } else if (tag == "DirectoryBooks") {
        // Kept as the whole element rather than its text, so its children survive.
        prefs.insert_or_assign("DirectoryBooks", child);
      } else if (!tag.empty()) {
        // Any other tagged child keeps only its text. A repeated tag keeps the last one, and
        // untagged children are dropped.
        prefs.insert_or_assign(std::string(tag), json::Value(elementText(child)));
      }
    }
  }
  return json::write(
      make_object("mailboxesSort", std::move(mailboxes_sort), "prefs", std::move(prefs)));
}

std::string processDirectoryBooks(std::string_view input_json) {
  const json::Value input = json::parse(input_json).value_or(json::Value());
  const json::Value* enable = input.find("enableDomainBooks");
  // Only the exact string YES enables domain books; yes or a boolean true do not.
  const bool domain_books =
      enable != nullptr && enable->is_string() && enable->as_string() == "YES";
  const json::Value* configured = input.find("directoryBooks");

  json::Array books;
  bool has_domain_book = false;
  for (const json::Value& child :
       configured != nullptr ? elementChildren(*configured) : std::span<const json::Value>{}) {
    const std::string_view key = jsonStringField(child, "key");
    const std::string_view tag = elementTagName(child);
    std::string_view name;
    // A child is named by its key member, else by its tag. Children with an underscore-led tag or
    // no name are skipped.
    if (!key.empty()) {
      name = key;
    } else if (!tag.empty() && tag.front() != '_') {
      name = tag;
    } else {
      continue;
    }
    // Records whether a configured book already uses the domain base, so the default domain book
    // is not added twice.
    has_domain_book = has_domain_book || elementText(child) == domain_book_base;
    books.emplace_back(directory_book(name, elementText(child)));
  }
  // For example, enableDomainBooks YES with no configured book on $domain$ appends the book named
  // (My Domain) with base $domain$.
  if (domain_books && !has_domain_book)
    books.emplace_back(directory_book("(My Domain)", domain_book_base));
  return json::write(books);
}

}  // namespace tervalo::engine
