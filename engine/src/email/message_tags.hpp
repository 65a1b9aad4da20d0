#pragma once
// The "MessageTags" preference: the user's own message labels, each a flag with a colour and
// a title, stored on the server as a small XML dictionary.
#include <string>
#include <string_view>

namespace tervalo::engine {

// The dictionary of the editable labels with a flag, from a JSON array of EditableLabel
// {flag, title, color, editable}; the empty text when none qualifies or labels_json is not
// such an array.
std::string buildMessageTagsXml(std::string_view labels_json);

// {flag: {color, title}} from the `MessageTags` element, each key present only when the
// dictionary holds it; "{}" when element_json is not an element.
std::string parseMessageTagsXml(std::string_view element_json);

// "#RGB" written out as "#RRGGBB" in capitals, the default grey for the empty text, anything
// else unchanged.
std::string normalizeColor(std::string_view color);

}  // namespace tervalo::engine
