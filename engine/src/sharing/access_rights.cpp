/*
 * Answers questions about rights strings by searching them for single letters. It translates
 * between rights strings and named presets through one table and reads the owner from paths that
 * start with "~". Nothing is parsed ahead: each function scans the string it is given.
 */
#include "sharing/access_rights.hpp"

#include <array>
#include <utility>

#include "json/json_write.hpp"
#include "utils/utf8.hpp"

namespace tervalo::engine {

namespace {

// The letters parseRightsString keeps.
constexpr std::string_view right_letters = "lrswipcda";

struct Preset {
  std::string_view name;
  std::string_view rights;
};

// Matched by exact equality, so "rsl" is not readOnly. Only full lists its letters alphabetically.
constexpr std::array<Preset, 4> presets{{
    {"readOnly", "lrs"},
    {"readWrite", "lrswid"},
    {"editor", "lrswicd"},
    {"full", "acdilrswp"},
}};

bool holds(std::string_view rights, char letter) {
  return rights.find(letter) != std::string_view::npos;
}

// The first character of text, all of its UTF-8 bytes.
std::string_view first_character(std::string_view text) {
  Utf8Reader reader(text);
  reader.next();
  // For an empty text, substr gives an empty view whatever position() answers.
  return text.substr(0, reader.position());
}

}  // namespace

bool canRead(std::string_view rights) {
  return holds(rights, 'r');
}

bool canWrite(std::string_view rights) {
  // Insert alone counts as write: "li" can write.
  return holds(rights, 'w') || holds(rights, 'i');
}

bool canDelete(std::string_view rights) {
  return holds(rights, 'd');
}

bool isAdmin(std::string_view rights) {
  return holds(rights, 'a');
}

bool hasRight(std::string_view rights, std::string_view right) {
  // An empty right is searched as a blank, so it matches only rights that contain " ". A
  // multi-byte first character is searched as its whole byte sequence.
  const std::string_view wanted = right.empty() ? std::string_view(" ") : first_character(right);
  return rights.find(wanted) != std::string_view::npos;
}

std::string parseRightsString(std::string_view rights_str) {
  json::Array letters;
  for (char c : rights_str) {
    // Each occurrence is kept: "rrx" gives ["r","r"].
    if (holds(right_letters, c)) letters.emplace_back(std::string(1, c));
  }
  return json::write(letters);
}

std::string formatRights(std::string_view rights) {
  // The words follow this order whatever the letters' order: "dri" gives "Read, Write, Delete".
  const std::array<std::pair<bool, std::string_view>, 5> words{{
      {canRead(rights), "Read"},
      {canWrite(rights), "Write"},
      {canDelete(rights), "Delete"},
      {holds(rights, 'c'), "Create"},
      {isAdmin(rights), "Admin"},
  }};
  std::string text;
  for (const auto& [granted, word] : words) {
    if (!granted) continue;
    if (!text.empty()) text += ", ";
    text += word;
  }
  return text.empty() ? "No access" : text;
}

std::string getPresetFromRights(std::string_view rights) {
  if (rights.empty()) return "none";
  for (const Preset& preset : presets) {
    if (rights == preset.rights) return std::string(preset.name);
  }
  // Reached only by strings that match no preset: "lrsa" counts as full because of "a", while "rl"
  // is custom.
  return isAdmin(rights) ? "full" : "custom";
}

std::string getRightsFromPreset(std::string_view preset) {
  for (const Preset& known : presets) {
    if (preset == known.name) return std::string(known.rights);
  }
  // Empty for any name outside the table, "none" included.
  return {};
}

bool isSharedPath(std::string_view path) {
  return path.starts_with('~');
}

std::string getOwnerFromPath(std::string_view path) {
  if (!isSharedPath(path)) return {};
  const std::string_view rest = path.substr(1);
  // The text between "~" and the first "/", or the rest of the path when there is no "/".
  // "~owner/a" gives "owner", and "~/x" gives "".
  return std::string(rest.substr(0, rest.find('/')));
}

}  // namespace tervalo::engine
