/*
 * Turns a flat JSON array of mailbox entries into a nested JSON tree for the folder view. Entries
 * that are not objects are dropped; TreeBuilder then links each entry to the entry whose path is
 * its own up to the last "/", keeping children lists as indices, and node moves each entry's
 * object out into a copy that carries a "children" array. Top-level entries are sorted by the rank
 * their "type" has in the sort-order object, then by "name"; children keep input order. Unreadable
 * or non-array mailbox JSON gives "[]".
 */
#include "email/mailbox_tree.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <unordered_map>

#include "json/json_parse.hpp"
#include "json/json_write.hpp"

namespace tervalo::engine {

namespace {

// The rank of a type the sort order lacks, so types ranked above 999 sort after unranked ones.
constexpr std::int64_t unranked = 999;
constexpr std::size_t no_parent = std::numeric_limits<std::size_t>::max();

std::string_view string_member(const json::Value& entry, std::string_view key) {
  const json::Value* member = entry.find(key);
  return member != nullptr && member->is_string() ? std::string_view(member->as_string())
                                                  : std::string_view();
}

std::int64_t rank_of(const json::Value& sort_order, std::string_view type) {
  const json::Value* rank = sort_order.find(type);
  if (rank == nullptr || !rank->is_integer()) return unranked;
  // An integer of another kind than the signed one gets the largest rank and sorts last.
  return rank->kind() == json::Kind::integer ? rank->as_int()
                                             : std::numeric_limits<std::int64_t>::max();
}

// "a/b/c" gives "a/b"; a path without "/" gives the empty view.
std::string_view parent_path(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

class TreeBuilder {
 public:
  explicit TreeBuilder(json::Array& entries) : entries_(entries), children_(entries.size()) {}

  // Top-level entries in input order.
  std::vector<std::size_t> link() {
    // A later entry with the same path replaces an earlier one, so children attach to the last
    // duplicate; the keys view strings inside entries_, which stay unchanged until node moves them
    // out.
    std::unordered_map<std::string_view, std::size_t> by_path;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const json::Value* path = entries_[i].find("path");
      if (path != nullptr && path->is_string()) by_path[path->as_string()] = i;
    }
    std::vector<std::size_t> top;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const std::string_view path = string_member(entries_[i], "path");
      std::size_t parent = no_parent;
      // Only the immediate parent path counts: a missing level makes the entry top-level.
      if (path.find('/') != std::string_view::npos) {
        const auto found = by_path.find(parent_path(path));
        if (found != by_path.end()) parent = found->second;
      }
      if (parent == no_parent) {
        top.push_back(i);
      } else {
        // Each entry lands in at most one list, top or one parent's children.
        children_[parent].push_back(i);
      }
    }
    return top;
  }

  // A parent path is always shorter than the child's path, so links cannot form a cycle; the
  // recursion ends and moves each entry's object out only once, and node must not be called twice
  // for the same index.
  json::Value node(std::size_t index) {
    json::Array children;
    children.reserve(children_[index].size());
    for (std::size_t child : children_[index]) children.push_back(node(child));
    json::Object object = std::move(entries_[index].as_object());
    // A "children" member the entry already had is replaced.
    object.insert_or_assign("children", std::move(children));
    return object;
  }

 private:
  json::Array& entries_;
  std::vector<std::vector<std::size_t>> children_;
};

}  // namespace

std::string buildMailboxTree(std::string_view mailboxes_json, std::string_view sort_order_json) {
  auto mailboxes = json::parse(mailboxes_json);
  if (!mailboxes || !mailboxes->is_array()) return "[]";
  // An unreadable sort order falls back to a default Value instead of failing the build.
  const json::Value sort_order = json::parse(sort_order_json).value_or(json::Value());
  json::Array& all = mailboxes->as_array();
  // The tree is made of mailbox entries; anything else in the list is no mailbox.
  std::erase_if(all, [](const json::Value& entry) { return !entry.is_object(); });

  TreeBuilder builder(all);
  std::vector<std::size_t> top = builder.link();
  // Only top-level indices get a rank; the vector is sized to all entries so it can be indexed by
  // entry position.
  std::vector<std::int64_t> ranks(all.size());
  for (std::size_t i : top) ranks[i] = rank_of(sort_order, string_member(all[i], "type"));
  // stable_sort keeps input order for entries equal in both rank and name.
  std::stable_sort(top.begin(), top.end(), [&](std::size_t a, std::size_t b) {
    if (ranks[a] != ranks[b]) return ranks[a] < ranks[b];
    return string_member(all[a], "name") < string_member(all[b], "name");
  });
  json::Array tree;
  tree.reserve(top.size());
  for (std::size_t i : top) tree.push_back(builder.node(i));
  return json::write(tree);
}

}  // namespace tervalo::engine
