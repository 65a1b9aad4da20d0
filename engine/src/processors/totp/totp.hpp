#pragma once
// Second-factor secrets and time-based one-time codes (RFC 6238: 30-second steps from the Unix
// epoch, six digits, HMAC-SHA1), and the text of a second-factor setup answer.
#include <cstdint>
#include <string>
#include <string_view>

namespace tervalo::engine {

// A new secret: 10 random bytes as 16 base32 characters.
std::string generateTotpSecret();

// Whether code is the secret's code for the current step or one of the window steps before or
// after it. A negative window, or a secret that is not base32, matches nothing.
bool verifyTotpCode(std::string_view secret, std::string_view code, std::int32_t window);

// Plain text, not JSON: the first text the answer carries, its base64 content left encoded.
std::string processTotpSetup(std::string_view data_json);

}  // namespace tervalo::engine
