#pragma once
// Tables generated at build time from the Unicode Character Database (see
// tools/generate_unicode_case_tables.mjs). Sorted by code point for binary search.
#include <span>

namespace tervalo::engine::unicode {

struct CaseMapping {
  char32_t from;
  // Up to three characters; unused places hold 0.
  char32_t to[3];
};

struct CodeRange {
  char32_t first;
  char32_t last;
};

// Only characters whose mapping differs from themselves are listed.
extern const std::span<const CaseMapping> lower_case_mappings;
extern const std::span<const CaseMapping> upper_case_mappings;
extern const std::span<const CodeRange> cased_ranges;
extern const std::span<const CodeRange> case_ignorable_ranges;

}  // namespace tervalo::engine::unicode
