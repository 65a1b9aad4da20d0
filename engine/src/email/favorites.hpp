#pragma once
// The "FavoriteMailboxesList" preference: the mailboxes shown as favourites, in display order,
// stored on the server as a small XML dictionary.
#include <string>
#include <string_view>

namespace tervalo::engine {

// The dictionary of the paths; "<FavoriteMailboxesList/>" for none or when paths_json is not a
// JSON array of strings.
std::string buildFavoritesXml(std::string_view paths_json);

// JSON array of the paths, from a prefsRead answer's elements or from the dictionary's element
// itself; "[]" when nothing readable holds any.
std::string parseFavoritesXml(std::string_view data_json);

}  // namespace tervalo::engine
