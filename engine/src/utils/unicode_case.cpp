#include "utils/unicode_case.hpp"

#include <algorithm>
#include <vector>

#include "utils/unicode_case_tables.hpp"
#include "utils/utf8.hpp"

namespace tervalo::engine {

namespace {

constexpr char32_t capital_sigma = 0x03A3;
constexpr char32_t final_sigma = 0x03C2;

bool in_ranges(std::span<const unicode::CodeRange> ranges, char32_t c) {
  const auto it =
      std::upper_bound(ranges.begin(), ranges.end(), c,
                       [](char32_t value, const unicode::CodeRange& r) { return value < r.first; });
  return it != ranges.begin() && c <= std::prev(it)->last;
}

bool is_cased(char32_t c) {
  return in_ranges(unicode::cased_ranges, c);
}
bool is_case_ignorable(char32_t c) {
  return in_ranges(unicode::case_ignorable_ranges, c);
}

enum class Case { lower, upper };

void append_mapped(std::string& out, Case to, char32_t c) {
  // Of ASCII only the letters change, and only into ASCII; most text is ASCII, so it need not
  // search the tables.
  if (c < 0x80) {
    const char first = to == Case::lower ? 'A' : 'a';
    const bool changes =
        c >= static_cast<char32_t>(first) && c <= static_cast<char32_t>(first + 25);
    out += static_cast<char>(changes ? c ^ 0x20 : c);
    return;
  }
  const std::span<const unicode::CaseMapping> table =
      to == Case::lower ? unicode::lower_case_mappings : unicode::upper_case_mappings;
  const auto it = std::lower_bound(
      table.begin(), table.end(), c,
      [](const unicode::CaseMapping& m, char32_t value) { return m.from < value; });
  if (it == table.end() || it->from != c) {
    append_utf8(out, c);
    return;
  }
  for (char32_t mapped : it->to) {
    if (mapped != 0) append_utf8(out, mapped);
  }
}

// Skipping case-ignorable characters, does a cased character come next?
template <typename Iterator>
bool cased_after_ignorables(Iterator begin, Iterator end) {
  const auto it = std::find_if_not(begin, end, is_case_ignorable);
  return it != end && is_cased(*it);
}

std::vector<char32_t> decode(std::string_view text) {
  std::vector<char32_t> characters;
  characters.reserve(text.size());
  for (Utf8Reader reader(text); !reader.done();) characters.push_back(reader.next());
  return characters;
}

}  // namespace

std::string to_lower_case(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_lower_case(out, text);
  return out;
}

// No reserve() here: libc++ reserves exactly what is asked, which would make a long output
// grow one text at a time; append() grows geometrically.
void append_lower_case(std::string& out, std::string_view text) {
  // Only a capital sigma looks at its neighbours; without one each character maps alone.
  if (text.find("\u03A3") == std::string_view::npos) {
    for (std::size_t i = 0; i < text.size();) {
      // Runs of ASCII, most of most texts, are lowered without decoding or searching tables.
      const std::size_t run_start = i;
      while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
      if (i > run_start) {
        const std::size_t written = out.size();
        out.append(text.data() + run_start, i - run_start);
        for (std::size_t k = written; k < out.size(); ++k) {
          if (out[k] >= 'A' && out[k] <= 'Z') out[k] = static_cast<char>(out[k] ^ 0x20);
        }
        continue;
      }
      Utf8Reader reader(text.substr(i));
      append_mapped(out, Case::lower, reader.next());
      i += reader.position();
    }
    return;
  }
  const std::vector<char32_t> characters = decode(text);
  for (std::size_t i = 0; i < characters.size(); ++i) {
    const char32_t c = characters[i];
    if (c == capital_sigma) {
      // Final when a cased letter precedes it and none follows (case-ignorables skipped).
      const auto here = characters.begin() + static_cast<std::ptrdiff_t>(i);
      const bool after_word =
          cased_after_ignorables(std::make_reverse_iterator(here), characters.rend());
      const bool word_goes_on = cased_after_ignorables(here + 1, characters.end());
      if (after_word && !word_goes_on) {
        append_utf8(out, final_sigma);
        continue;
      }
    }
    append_mapped(out, Case::lower, c);
  }
}

std::string to_upper_case(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (Utf8Reader reader(text); !reader.done();) append_mapped(out, Case::upper, reader.next());
  return out;
}

}  // namespace tervalo::engine
