#pragma once
// Phone numbers and a website read from the sender's own text at the top of a plain-text
// body, for pre-filling a contact. Quoted replies below are cut off first.
#include <string>
#include <string_view>

namespace tervalo::engine {

std::string parseEmailSignature(std::string_view text_body, std::string_view sender_name,
                                std::string_view sender_email);

}  // namespace tervalo::engine
