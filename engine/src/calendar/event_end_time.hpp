#pragma once
// The end of a listed event that gives its length instead of its end.
#include <optional>
#include <string>
#include <string_view>

namespace tervalo::engine::calendar {

// The server date text `seconds` after start, carried through the calendar; nullopt when
// seconds is not a whole decimal number or start is no real date and time.
std::optional<std::string> end_after_duration(std::string_view start, std::string_view seconds);

}  // namespace tervalo::engine::calendar
