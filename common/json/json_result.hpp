#pragma once
// The result of every JSON operation that can fail: the value, or the error text that the
// caller passes on unchanged (text reading errors already end with their line and column).
#include <expected>
#include <string>

namespace tervalo::json {

template <class T>
using Result = std::expected<T, std::string>;

}  // namespace tervalo::json
