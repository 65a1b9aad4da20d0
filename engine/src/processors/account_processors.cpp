/*
 * Each processor parses the answer into its element array, picks one root element or walks all
 * elements, and builds a fixed-shape JSON record whose keys are always present even when the
 * answer lacks them. No state is kept between calls, so the processors can be called in any order.
 * Defaults are filled in here rather than left to the caller: the currency falls back to USD, the
 * POP port never drops below 110, and the target mailbox falls back to INBOX.
 */
#include "processors/account_processors.hpp"

#include "json/json_write.hpp"
#include "processors/processor_frame.hpp"
#include "utils/json_object.hpp"

namespace tervalo::engine {

namespace {

// A reported port is never below this value: a port of 0 becomes 110, while 995 stays 995.
constexpr std::int64_t lowest_pop_port = 110;

// Counts as disabled only when "enabled" is the text "no"; a missing member or any other value
// reports the mailbox as enabled.
json::Object remote_pop_mailbox(const json::Value& entry) {
  const std::int64_t port = firstIntField(entry, {"port"});
  const std::string_view target = jsonStringField(entry, "targetMailbox");
  const json::Value* enabled = entry.find("enabled");
  const bool disabled = enabled != nullptr && enabled->is_string() && enabled->as_string() == "no";
  return make_object("checkInterval", jsonStringField(entry, "checkInterval"), "enabled", !disabled,
                     "id", firstStringField(entry, {"id", "name"}), "leaveOnServer",
                     flagField(entry, "leaveOnServer"), "port",
                     port > lowest_pop_port ? port : lowest_pop_port, "server",
                     firstStringField(entry, {"server", "host"}), "ssl", flagField(entry, "ssl"),
                     "targetMailbox", target.empty() ? std::string_view("INBOX") : target,
                     "username", firstStringField(entry, {"username", "user"}));
}

}  // namespace

std::string processWhoAmI(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  const json::Value& root = rootElement(elements, {"session", "whoAmI"}, "userName");
  const std::string_view rights = jsonStringField(root, "rights");
  // Each capability is a substring test on the single rights text, so rights "CalendarContacts"
  // gives both hasCalendar and hasContacts as true, and a right embedded in a longer word also
  // counts.
  const auto grants = [&](std::string_view right) {
    return rights.find(right) != std::string_view::npos;
  };
  return json::write(make_object(
      "accountName", firstStringField(root, {"userName", "accountName"}), "canChangePassword",
      grants("ModifyPassword"), "canCreateMailboxes", grants("CreateMailboxes"), "canModifyRules",
      grants("ModifyRules"), "domain", jsonStringField(root, "domain"), "hasCalendar",
      grants("Calendar"), "hasContacts", grants("Contacts"), "hasFileStorage",
      grants("FileStorage"), "realName", jsonStringField(root, "realName"), "rights", rights));
}

std::string processVerifyIdentity(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  return elements.empty() ? std::string("{}") : json::write(elements.front());
}

std::string processBalance(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  // A creditLimit member that is absent gives null, while a present one is always passed through
  // numberField.
  const json::Value& root = rootElement(elements, {"balance"});
  const std::string_view currency = jsonStringField(root, "currency");
  // Doubles that are not finite are written as null by the JSON writer.
  return json::write(make_object(
      "balance", numberField(root, "balance"), "creditLimit",
      root.find("creditLimit") != nullptr ? json::Value(numberField(root, "creditLimit"))
                                          : json::Value(nullptr),
      "currency", currency.empty() ? std::string_view("USD") : currency));
}

std::string processSMIMECert(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  // A "certificate" element is preferred over an "x509" element; with neither, the answer is only
  // {"exists":false}.
  const json::Value* found = findElementByTag(elements, "certificate");
  if (found == nullptr) found = findElementByTag(elements, "x509");
  if (found == nullptr) return json::write(make_object("exists", false));

  const json::Value* certificate = found;
  // Within the found element, its first x509 child holds the details when there is one; otherwise
  // the element itself does.
  for (const json::Value& child : elementChildren(*found)) {
    if (elementTagName(child) == "x509") {
      certificate = &child;
      break;
    }
  }
  std::string_view subject = optionalStringField(*certificate, "subject").value_or("");
  std::string_view issuer;
  std::string_view valid_from;
  std::string_view valid_to;
  // The subject attribute is only a fallback, since a subject child overrides it. The loop does
  // not stop at a match, so a later child of the same tag replaces an earlier one. The validTill
  // child is reported as validTo.
  for (const json::Value& child : elementChildren(*certificate)) {
    const std::string_view tag = elementTagName(child);
    if (tag == "subject") subject = elementText(child);
    if (tag == "issuer") issuer = elementText(child);
    if (tag == "validFrom") valid_from = elementText(child);
    if (tag == "validTill") valid_to = elementText(child);
  }
  return json::write(make_object("email", textOrNull(optionalStringField(*certificate, "email")),
                                 "exists", true, "issuer", issuer, "subject", subject, "validFrom",
                                 valid_from, "validTo", valid_to));
}

std::string processTwoFactorInfo(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  const json::Value& root = rootElement(elements, {});
  // qrCode and secret come out as null when absent, not as empty text.
  return json::write(make_object("enabled", flagField(root, "enabled"), "qrCode",
                                 textOrNull(optionalStringField(root, "qrCode")), "secret",
                                 textOrNull(optionalStringField(root, "secret")), "setupRequired",
                                 flagField(root, "setupRequired"), "type",
                                 firstStringField(root, {"type", "method"})));
}

std::string processRpopList(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  json::Array mailboxes;
  for (const json::Value& element : elements) {
    const std::string_view tag = elementTagName(element);
    // An element counts as a mailbox when it has a server or host member, or when it is tagged
    // rpop or rpopServer; all other elements are skipped, and matching ones keep the answer's
    // order.
    const bool is_entry = element.find("server") != nullptr || element.find("host") != nullptr ||
                          tag == "rpop" || tag == "rpopServer";
    if (is_entry) mailboxes.emplace_back(remote_pop_mailbox(element));
  }
  return json::write(mailboxes);
}

}  // namespace tervalo::engine
