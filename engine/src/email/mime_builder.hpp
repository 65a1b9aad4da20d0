#pragma once
// A simple outgoing message: multipart/alternative with a plain-text and an HTML part, both
// quoted-printable.
#include <string>
#include <string_view>

namespace tervalo::engine {

std::string buildMimeMessage(std::string_view message_json, std::string_view boundary);

}  // namespace tervalo::engine
