#include "processors/totp/totp.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "processors/base64_child.hpp"
#include "processors/processor_frame.hpp"
#include "processors/totp/base32.hpp"
#include "processors/totp/hotp.hpp"
#include "utils/host.hpp"

namespace tervalo::engine {

namespace {

constexpr double step_ms = 30000;

// The module's only source of secure randomness is the host's random import, a double in
// [0, 1) made from 53 bits of the host's strong generator. Each byte takes one draw: its top
// eight bits, floor(r * 256), which are uniform whenever the 53 bits are.
std::uint8_t random_byte() {
  const double scaled = std::floor(host::random_unit() * 256);
  if (!(scaled >= 0)) return 0;
  return static_cast<std::uint8_t>(std::min(scaled, 255.0));
}

}  // namespace

std::string generateTotpSecret() {
  std::array<std::uint8_t, 10> bytes{};
  std::generate(bytes.begin(), bytes.end(), random_byte);
  return encode_base32(bytes);
}

// The widest drift accepted, in 30-second steps either side. A caller's larger window would make
// the check loop for minutes on the page's thread and accept almost any code.
constexpr std::int32_t max_window = 10;

bool verifyTotpCode(std::string_view secret, std::string_view code, std::int32_t window) {
  if (window < 0) return false;
  window = std::min(window, max_window);
  const double steps = std::floor(host::now_ms() / step_ms);
  // A clock the host cannot give yields no step, and no code can match.
  if (!std::isfinite(steps) || std::fabs(steps) > 9.0e15) return false;
  const auto current = static_cast<std::int64_t>(steps);
  for (std::int64_t offset = -std::int64_t{window}; offset <= window; ++offset) {
    const auto expected = hotpCode(secret, static_cast<std::uint64_t>(current + offset));
    // A secret that does not decode has no code for any step.
    if (!expected) return false;
    if (*expected == code) return true;
  }
  return false;
}

std::string processTotpSetup(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  for (const json::Value& element : elements) {
    if (const auto text = base64ChildText(element)) return std::string(*text);
    if (const auto text = optionalStringField(element, "_text")) return std::string(*text);
  }
  return {};
}

}  // namespace tervalo::engine
