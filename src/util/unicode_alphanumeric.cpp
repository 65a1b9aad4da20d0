/*
 * Answers by binary search over a table of inclusive code point ranges.
 */
#include "util/unicode_alphanumeric.hpp"

#include <algorithm>
#include <iterator>

namespace tervalo {
namespace {

struct CodePointRange {
  char32_t first;
  char32_t last;
};

constexpr CodePointRange kAlphanumericRanges[] = {
#include "util/unicode_alphanumeric_table.inc"
};

}  // namespace

bool is_unicode_alphanumeric(char32_t code_point) {
  const auto after = std::upper_bound(
      std::begin(kAlphanumericRanges), std::end(kAlphanumericRanges), code_point,
      [](char32_t value, const CodePointRange& range) { return value < range.first; });
  // upper_bound finds the first range that starts after the code point, so only the range before
  // it can hold it. This relies on the table being sorted by first with no overlaps. If no range
  // comes before it, the code point lies below every range.
  return after != std::begin(kAlphanumericRanges) && code_point <= std::prev(after)->last;
}

}  // namespace tervalo
