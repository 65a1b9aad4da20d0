#pragma once
// A folder's cached entries, stored for a desktop-sized cache: each entry's texts lie back to
// back in one block of an arena, the entry itself is a fixed-size record in a contiguous
// vector, repeated texts are pooled, and a hash index finds an entry by its key (its uid).
//
// The first part of each block is what a text query searches, one field after the other with a
// zero byte between them: subjectLower, fromEmail, then from, to and bodyText as they are when
// they are plain ASCII (the search folds ASCII case itself) or lower-cased otherwise. The rest
// of the block holds the other texts, from, to and bodyText only when lower-casing changed them
// beyond ASCII.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "cache/entry_view.hpp"
#include "cache/text_arena.hpp"
#include "cache/text_pool.hpp"
#include "cache/uid_index.hpp"

namespace tervalo::engine::cache {

class EntryTable;

class StoredEntry {
 public:
  EntryView view() const;
  // The searched fields as the search reads them; from, to and body are lower-cased only
  // beyond ASCII (see above).
  std::string_view search_region() const;
  // One of the searched fields: 2 from, 3 to, 4 body (as the search region holds them).
  static constexpr std::size_t from_search_field = 2;
  static constexpr std::size_t to_search_field = 3;
  static constexpr std::size_t body_search_field = 4;
  std::string_view search_field(std::size_t index) const;
  // True when subjectLower and fromEmail hold no ASCII capital, so that folding ASCII case over
  // the whole search region finds the same as the exact test on those two fields.
  bool foldable() const { return (layout_ & foldable_bit) != 0; }
  // The summary of the entry's labels (see label_list.hpp), told without reading the block.
  std::uint32_t label_bits() const { return label_bits_; }
  bool has(Mark mark) const { return (marks_ & bit(mark)) != 0; }
  std::uint32_t marks() const { return marks_; }
  double date() const { return date_; }
  std::uint64_t size() const { return size_; }
  std::string_view text(Text text) const;
  // The key the entry is stored under: its uid, unless the cache file named it otherwise.
  std::string_view key() const;

 private:
  friend class EntryTable;

  // The block's parts in order: five searched fields, then the key (when it differs from the
  // uid) and the texts that are neither pooled nor shared with the searched fields.
  enum Part : std::uint8_t {
    subject_lower,
    from_email,
    from_search,
    to_search,
    body_search,
    key_part,
    own
  };
  static constexpr std::size_t searched_parts = 5;
  static constexpr std::size_t own_text_count = 16;  // see own_texts in the source
  static constexpr std::size_t part_count = own + own_text_count;

  static constexpr std::uint32_t key_is_uid_bit = 1;
  static constexpr std::uint32_t from_shared_bit = 2;
  static constexpr std::uint32_t to_shared_bit = 4;
  static constexpr std::uint32_t body_shared_bit = 8;
  static constexpr std::uint32_t foldable_bit = 16;
  static constexpr std::uint32_t removed_bit = 32;

  std::size_t part_offset(std::size_t part) const;
  std::string_view part(std::size_t part) const;
  std::size_t block_size() const;

  const char* block_ = nullptr;
  std::array<std::uint32_t, part_count> lengths_{};
  const std::string* folder_ = nullptr;
  const std::string* username_ = nullptr;
  const std::string* priority_ = nullptr;
  const std::string* color_ = nullptr;
  std::uint32_t escaped_ = 0;
  std::uint32_t marks_ = 0;
  std::uint32_t layout_ = 0;
  std::uint32_t label_bits_ = 0;
  double date_ = 0;
  double cachedAt_ = 0;
  std::uint64_t size_ = 0;
};

class EntryTable {
 public:
  // Stores the entry under key, replacing an entry stored under the same key in its place.
  void put(std::string_view key, const EntryView& entry, TextPool& pool);
  const StoredEntry* find(std::string_view key) const;
  // True when an entry was stored under key.
  bool remove(std::string_view key);

  std::size_t size() const { return live_; }
  // Calls visit(entry) for each entry in the table's order.
  template <class Visit>
  void for_each(Visit visit) const {
    for (const StoredEntry& entry : entries_) {
      if ((entry.layout_ & StoredEntry::removed_bit) == 0) visit(entry);
    }
  }

 private:
  std::uint32_t position_of(std::string_view key) const;
  // Copies the live entries into a fresh arena once replaced and removed ones waste more than
  // the live ones use, so a long session of changes does not grow the cache without bound.
  void compact_when_wasteful();

  TextArena arena_;
  std::vector<StoredEntry> entries_;
  UidIndex index_;
  std::size_t live_ = 0;
  std::size_t wasted_bytes_ = 0;
};

}  // namespace tervalo::engine::cache
