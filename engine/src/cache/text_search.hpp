#pragma once
// Finding a lower-cased query in text whose ASCII letters may be capitals, without making a
// lower-cased copy of the text: the cache search runs it over every entry, so it looks at eight
// bytes at a time.
#include <cstdint>
#include <string>
#include <string_view>

namespace tervalo::engine::cache {

class FoldedQuery {
 public:
  // query: already lower-cased, so it holds no ASCII capital.
  explicit FoldedQuery(std::string_view query);

  // Whether the query occurs in the text read with its ASCII capitals as small letters. Other
  // bytes, those of non-ASCII characters included, compare as they are.
  bool found_in(std::string_view text) const;
  bool empty() const { return query_.empty(); }

 private:
  bool matches_at(const unsigned char* at) const;

  std::string query_;
  // Per query byte, 0x20 for a letter (so that OR-ing it into a text byte folds a capital) and
  // 0 for any other byte (which must match as it is).
  std::string fold_;
};

}  // namespace tervalo::engine::cache
