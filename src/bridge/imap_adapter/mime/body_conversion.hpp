#pragma once
// A body of one kind read as the other: the message view asks for plain text and for HTML, and
// a message may carry only one of them.
#include <string>
#include <string_view>

namespace tervalo {

// The visible text of an HTML body: no tags, scripts or styles, entities decoded, block ends
// as line breaks.
std::string html_to_text(std::string_view html);

// Plain text as HTML: special characters escaped, line breaks kept as <br>.
std::string text_to_html(std::string_view text);

}  // namespace tervalo
