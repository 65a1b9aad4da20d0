/*
 * Packs each cached entry's texts into one arena block and keeps a fixed-size StoredEntry record
 * per entry in a vector, reached through a UidIndex that maps a key to a vector position. put
 * builds the block from an EntryView and interns folder, username, priority and color in a
 * TextPool instead of the block. A replaced or removed entry's old block stays in the arena as
 * waste, and a removed record stays in the vector with a bit set, so indexed positions stay valid
 * until compact_when_wasteful copies the live entries and rebuilds the index.
 */
#include "cache/entry_table.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "cache/label_list.hpp"
#include "utils/unicode_case.hpp"

namespace tervalo::engine::cache {

namespace {

// The texts an entry keeps in its own block after the searched fields, in block order.
constexpr std::array<Text, 16> own_texts = {
    Text::id,        Text::uid,        Text::from,        Text::to,
    Text::toEmails,  Text::cc,         Text::ccEmails,    Text::replyTo,
    Text::subject,   Text::dateStr,    Text::flags,       Text::labels,
    Text::messageId, Text::references, Text::contentType, Text::bodyText};

// Maps a Text to its slot among own_texts, or to -1 for the six texts kept elsewhere (pooled, or
// stored as subject_lower and from_email); only texts that have a slot are looked up here.
constexpr std::array<int, text_count> own_slot_of = [] {
  std::array<int, text_count> slots{};
  slots.fill(-1);
  for (std::size_t i = 0; i < own_texts.size(); ++i)
    slots[static_cast<std::size_t>(own_texts[i])] = static_cast<int>(i);
  return slots;
}();

bool is_ascii(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool has_ascii_capital(std::string_view text) {
  return std::ranges::any_of(text, [](char c) { return c >= 'A' && c <= 'Z'; });
}

}  // namespace

// ---- StoredEntry --------------------------------------------------------------------------

std::size_t StoredEntry::part_offset(std::size_t index) const {
  // Each searched part is followed by one zero byte and the others by none: with subject_lower of
  // length 5 and from_email of length 3, part 2 starts at 5+1+3+1 = 10.
  std::size_t offset = 0;
  for (std::size_t i = 0; i < index; ++i) offset += lengths_[i] + (i < searched_parts ? 1 : 0);
  return offset;
}

std::string_view StoredEntry::part(std::size_t index) const {
  return {block_ + part_offset(index), lengths_[index]};
}

std::size_t StoredEntry::block_size() const {
  return part_offset(part_count);
}

std::string_view StoredEntry::key() const {
  // When the key equals the uid, put stores no key part and the uid doubles as the key.
  return (layout_ & key_is_uid_bit) != 0 ? text(Text::uid) : part(Part::key_part);
}

std::string_view StoredEntry::search_region() const {
  return {block_, part_offset(searched_parts)};
}

std::string_view StoredEntry::search_field(std::size_t index) const {
  return part(index);
}

std::string_view StoredEntry::text(Text which) const {
  switch (which) {
    case Text::folder:
      return *folder_;
    case Text::username:
      return *username_;
    case Text::priority:
      return *priority_;
    case Text::color:
      return *color_;
    case Text::subjectLower:
      return part(Part::subject_lower);
    case Text::fromEmail:
      return part(Part::from_email);
    case Text::from:
      // A shared text was plain ASCII, so its searched part holds it unchanged and its own slot is
      // empty.
      if ((layout_ & from_shared_bit) != 0) return part(Part::from_search);
      break;
    case Text::to:
      if ((layout_ & to_shared_bit) != 0) return part(Part::to_search);
      break;
    case Text::bodyText:
      if ((layout_ & body_shared_bit) != 0) return part(Part::body_search);
      break;
    default:
      break;
  }
  // The remaining texts live in their own slot, and so do from, to and bodyText when they are not
  // shared; there they keep their original casing.
  return part(Part::own + static_cast<std::size_t>(own_slot_of[static_cast<std::size_t>(which)]));
}

EntryView StoredEntry::view() const {
  EntryView entry;
  // One walk over the block instead of one per text.
  std::array<std::string_view, part_count> parts;
  const char* at = block_;
  for (std::size_t i = 0; i < part_count; ++i) {
    parts[i] = {at, lengths_[i]};
    at += lengths_[i] + (i < searched_parts ? 1 : 0);
  }
  // This also fills from, to and bodyText from their own slots, which are empty when shared, so
  // the three overrides below must come after it.
  for (std::size_t i = 0; i < own_texts.size(); ++i) entry[own_texts[i]] = parts[Part::own + i];
  entry[Text::subjectLower] = parts[Part::subject_lower];
  entry[Text::fromEmail] = parts[Part::from_email];
  if ((layout_ & from_shared_bit) != 0) entry[Text::from] = parts[Part::from_search];
  if ((layout_ & to_shared_bit) != 0) entry[Text::to] = parts[Part::to_search];
  if ((layout_ & body_shared_bit) != 0) entry[Text::bodyText] = parts[Part::body_search];
  entry[Text::folder] = *folder_;
  entry[Text::username] = *username_;
  entry[Text::priority] = *priority_;
  entry[Text::color] = *color_;
  entry.escaped = escaped_;
  entry.marks = marks_;
  entry.date = date_;
  entry.size = size_;
  entry.cachedAt = cachedAt_;
  return entry;
}

// ---- EntryTable ---------------------------------------------------------------------------

std::uint32_t EntryTable::position_of(std::string_view key) const {
  return index_.find(key, [&](std::uint32_t position) { return entries_[position].key(); });
}

const StoredEntry* EntryTable::find(std::string_view key) const {
  const std::uint32_t position = position_of(key);
  return position == UidIndex::none ? nullptr : &entries_[position];
}

void EntryTable::put(std::string_view key, const EntryView& entry, TextPool& pool) {
  StoredEntry stored;
  using Part = StoredEntry::Part;
  std::array<std::string_view, StoredEntry::part_count> parts{};
  // Lower-cased copies of the searched texts that are not plain ASCII.
  std::string lowered[3];
  auto searched = [&](Text text, Part search, Part own, std::uint32_t shared_bit,
                      std::string& lower) {
    const std::string_view value = entry[text];
    // ASCII text is stored once, in the search region, and serves as the text itself; other text
    // puts a lower-cased copy in the region and the original in its own slot.
    if (is_ascii(value)) {
      parts[search] = value;
      stored.layout_ |= shared_bit;
    } else {
      lower = to_lower_case(value);
      parts[search] = lower;
      parts[own] = value;
    }
  };
  auto own_part = [](Text text) {
    return static_cast<Part>(Part::own + own_slot_of[static_cast<std::size_t>(text)]);
  };
  parts[Part::subject_lower] = entry[Text::subjectLower];
  parts[Part::from_email] = entry[Text::fromEmail];
  searched(Text::from, Part::from_search, own_part(Text::from), StoredEntry::from_shared_bit,
           lowered[0]);
  searched(Text::to, Part::to_search, own_part(Text::to), StoredEntry::to_shared_bit, lowered[1]);
  // Without hasBodyText both body parts stay empty and the shared bit stays unset, so
  // text(Text::bodyText) gives an empty view.
  if (entry.has(Mark::hasBodyText)) {
    searched(Text::bodyText, Part::body_search, own_part(Text::bodyText),
             StoredEntry::body_shared_bit, lowered[2]);
  }
  for (const Text text : own_texts) {
    if (text != Text::from && text != Text::to && text != Text::bodyText)
      parts[own_part(text)] = entry[text];
  }
  if (key == entry[Text::uid]) {
    stored.layout_ |= StoredEntry::key_is_uid_bit;
  } else {
    parts[Part::key_part] = key;
  }
  stored.label_bits_ = label_bits(entry[Text::labels]);
  if (!has_ascii_capital(parts[Part::subject_lower]) &&
      !has_ascii_capital(parts[Part::from_email])) {
    stored.layout_ |= StoredEntry::foldable_bit;
  }

  // Starts at five to count the zero bytes after the searched parts.
  std::size_t total = StoredEntry::searched_parts;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    stored.lengths_[i] = static_cast<std::uint32_t>(parts[i].size());
    total += parts[i].size();
  }
  char* at = arena_.allocate(total);
  stored.block_ = at;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!parts[i].empty()) std::memcpy(at, parts[i].data(), parts[i].size());
    at += parts[i].size();
    if (i < StoredEntry::searched_parts) *at++ = '\0';
  }

  stored.folder_ = pool.intern(entry[Text::folder]);
  stored.username_ = pool.intern(entry[Text::username]);
  stored.priority_ = pool.intern(entry[Text::priority]);
  stored.color_ = pool.intern(entry[Text::color]);
  stored.escaped_ = entry.escaped;
  stored.marks_ = entry.marks;
  stored.date_ = entry.date;
  stored.cachedAt_ = entry.cachedAt;
  stored.size_ = entry.size;

  // A replaced entry keeps its position and index slot because its key is unchanged; only its old
  // block becomes waste, and live_ grows only for new keys.
  const std::uint32_t position = position_of(key);
  if (position != UidIndex::none) {
    wasted_bytes_ += entries_[position].block_size();
    entries_[position] = stored;
    compact_when_wasteful();
    return;
  }
  entries_.push_back(stored);
  ++live_;
  index_.insert(static_cast<std::uint32_t>(entries_.size() - 1),
                [&](std::uint32_t held) { return entries_[held].key(); });
}

bool EntryTable::remove(std::string_view key) {
  const std::uint32_t position = position_of(key);
  if (position == UidIndex::none) return false;
  // Erased while the record is intact, because erase reads keys through entries_; the record stays
  // in the vector so no later position shifts.
  index_.erase(key, [&](std::uint32_t held) { return entries_[held].key(); });
  StoredEntry& entry = entries_[position];
  wasted_bytes_ += entry.block_size();
  entry.layout_ |= StoredEntry::removed_bit;
  --live_;
  compact_when_wasteful();
  return true;
}

void EntryTable::compact_when_wasteful() {
  constexpr std::size_t tolerated_waste = 1024 * 1024;
  // Compacts only when the waste tops 1 MiB and also exceeds the live bytes (arena_.used() less
  // the waste). With 3 MiB used and 2 MiB wasted it compacts; with 3 MiB used and 1.5 MiB wasted
  // it does not.
  if (wasted_bytes_ <= tolerated_waste || wasted_bytes_ <= arena_.used() - wasted_bytes_) return;
  TextArena arena;
  std::vector<StoredEntry> entries;
  entries.reserve(live_);
  // Each record is copied so its block_ can point into the new arena; pooled text pointers carry
  // over as they are.
  for (StoredEntry entry : entries_) {
    if ((entry.layout_ & StoredEntry::removed_bit) != 0) continue;
    const std::size_t size = entry.block_size();
    char* block = arena.allocate(size);
    std::memcpy(block, entry.block_, size);
    entry.block_ = block;
    entries.push_back(entry);
  }
  arena_ = std::move(arena);
  entries_ = std::move(entries);
  wasted_bytes_ = 0;
  // Positions changed, so the index is rebuilt, and only after entries_ is replaced, because its
  // key lambda reads the new vector.
  index_.clear();
  for (std::uint32_t i = 0; i < entries_.size(); ++i) {
    index_.insert(i, [&](std::uint32_t held) { return entries_[held].key(); });
  }
}

}  // namespace tervalo::engine::cache
