/*
 * Shapes instant-messaging, telephony and meeting answers into client JSON. Each public function
 * parses the element array first. List answers are filtered by tag or telltale member and turned
 * into records by the helpers in the anonymous namespace. Single answers pick one root element
 * with rootElement or findElementByTag and read fields off it. Optional texts pass through
 * textOrNull, so absent or non-string members become JSON null rather than empty strings.
 */
#include "processors/messaging_processors.hpp"

#include "json/json_write.hpp"
#include "processors/processor_frame.hpp"
#include "utils/json_object.hpp"

namespace tervalo::engine {

namespace {

// Builds one contact. Each child tagged group gives a group name, and children with other tags are
// ignored. A group child without string _text is dropped.
json::Object roster_entry(const json::Value& element) {
  json::Array groups;
  for (const json::Value& child : elementChildren(element)) {
    if (elementTagName(child) != "group") continue;
    if (const auto group = optionalStringField(child, "_text")) groups.emplace_back(*group);
  }
  // jid reads peer before jid. The other texts are null when absent or not strings.
  return make_object("jid", firstStringField(element, {"peer", "jid"}), "name",
                     textOrNull(optionalStringField(element, "name")), "subscription",
                     textOrNull(optionalStringField(element, "subscription")), "presence",
                     textOrNull(optionalStringField(element, "presence")), "status",
                     textOrNull(optionalStringField(element, "status")), "groups",
                     std::move(groups));
}

json::Object call_record(const json::Value& element) {
  // direction falls back to the type member. Only incoming or in count as incoming, so any other
  // value, including a missing one, reports outgoing.
  const std::string_view direction = firstStringField(element, {"direction", "type"});
  const bool incoming = direction == "incoming" || direction == "in";
  return make_object("id", jsonStringField(element, "id"), "peer",
                     firstStringField(element, {"peer", "remoteParty"}), "peerName",
                     textOrNull(optionalStringField(element, "peerName")), "direction",
                     incoming ? "incoming" : "outgoing", "startTime",
                     firstStringField(element, {"startTime", "timestamp"}), "duration",
                     intField(element, "duration"), "status",
                     firstStringField(element, {"status", "result"}));
}

// Shared by create and find so both answers carry the same five fields. taskId falls back to id.
json::Object meeting_record(const json::Value& root) {
  return make_object("taskId", firstStringField(root, {"taskId", "id"}), "documentUrl",
                     jsonStringField(root, "documentUrl"), "callbackUrl",
                     jsonStringField(root, "callbackUrl"), "created",
                     jsonStringField(root, "created"), "status", jsonStringField(root, "status"));
}

}  // namespace

std::string processRosterList(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  json::Array roster;
  json::Array pending;
  for (const json::Value& element : elements) {
    // Subscription requests go to pending and skip the roster test. An element with type subscribe
    // and a peer member therefore never lands in both lists.
    if (jsonStringField(element, "type") == "subscribe") {
      pending.emplace_back(
          make_object("jid", firstStringField(element, {"peer", "from"}), "type", "subscribe"));
      continue;
    }
    const std::string_view tag = elementTagName(element);
    // Roster items are recognised by a peer or jid member or by a rosterItem or item tag. Other
    // elements, such as a wrapping roster element, are dropped.
    if (element.find("peer") != nullptr || element.find("jid") != nullptr || tag == "rosterItem" ||
        tag == "item") {
      roster.emplace_back(roster_entry(element));
    }
  }
  return json::write(
      make_object("roster", std::move(roster), "pendingSubscriptions", std::move(pending)));
}

std::string processMucList(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  json::Array rooms;
  for (const json::Value& element : elements) {
    const std::string_view tag = elementTagName(element);
    // A room is kept when it has a jid member or a room or item tag.
    if (element.find("jid") == nullptr && tag != "room" && tag != "item") continue;
    const std::string_view jid = jsonStringField(element, "jid");
    const std::string_view name = jsonStringField(element, "name");
    // An empty or missing name shows the jid instead. For example, an empty name with jid r@x
    // gives name r@x.
    rooms.emplace_back(make_object("jid", jid, "name", name.empty() ? jid : name, "description",
                                   textOrNull(optionalStringField(element, "description"))));
  }
  return json::write(rooms);
}

std::string processPresenceProbe(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  // Prefers a presence element, then any element with a show member, then the first element.
  const json::Value& root = rootElement(elements, {"presence"}, "show");
  const std::string_view show = jsonStringField(root, "show");
  // Type unavailable overrides show. Otherwise a non-empty show such as away is reported as it is,
  // and with neither the status is online.
  std::string_view status = "online";
  if (jsonStringField(root, "type") == "unavailable") {
    status = "offline";
  } else if (!show.empty()) {
    status = show;
  }
  return json::write(make_object("status", status, "statusText",
                                 textOrNull(optionalStringField(root, "status")), "resource",
                                 textOrNull(optionalStringField(root, "resource"))));
}

std::string processCallHistory(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  json::Array calls;
  std::int64_t total = 0;
  for (const json::Value& element : elements) {
    const std::string_view tag = elementTagName(element);
    // A callHistory element supplies only the total and never becomes a call record itself.
    if (tag == "callHistory") {
      total = intField(element, "total");
    } else if (tag == "call" || tag == "cdr" || element.find("peer") != nullptr) {
      calls.emplace_back(call_record(element));
    }
  }
  // A missing, zero or negative server total is replaced by the number of records kept. For
  // example, three call elements and no callHistory give total 3.
  if (total <= 0) total = static_cast<std::int64_t>(calls.size());
  return json::write(make_object("calls", std::move(calls), "total", total));
}

std::string processCallStart(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  // No tag is preferred: the first element with callId is used, else the first element.
  const json::Value& root = rootElement(elements, {}, "callId");
  // legId reads callLegId before legId.
  return json::write(make_object("callId", jsonStringField(root, "callId"), "legId",
                                 firstStringField(root, {"callLegId", "legId"})));
}

std::string processMeetingCreate(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  return json::write(meeting_record(rootElement(elements, {"meeting"}, "taskId")));
}

std::string processMeetingFind(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  // A meeting-tagged element wins. Failing that, the loop takes the first element with a taskId
  // member and stops as soon as root is set.
  const json::Value* root = findElementByTag(elements, "meeting");
  for (auto element = elements.begin(); root == nullptr && element != elements.end(); ++element) {
    if (element->find("taskId") != nullptr) root = &*element;
  }
  // An answer with no such element yields null, whereas processMeetingCreate would write a record
  // of empty fields.
  return root == nullptr ? "null" : json::write(meeting_record(*root));
}

std::string processMeetingActivate(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  // documentUrl falls back to url, and token is null when absent.
  const json::Value& root = rootElement(elements, {"meeting"}, "documentUrl");
  return json::write(make_object("documentUrl", firstStringField(root, {"documentUrl", "url"}),
                                 "token", textOrNull(optionalStringField(root, "token"))));
}

}  // namespace tervalo::engine
