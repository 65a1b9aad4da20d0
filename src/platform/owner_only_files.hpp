#pragma once
// Files and folders that only this user may read. Earlier versions left some of them readable
// to every user of the machine, so existing ones are narrowed as well.
#include <filesystem>

namespace tervalo {

// Creates `file` with mode 0600 when it is missing, never through a link at its name; an
// existing file loses any access of group and others. False when the file cannot be had so.
bool make_owner_only_file(const std::filesystem::path& file);

// An existing file or folder at `path` loses any access of group and others. A link, a missing
// entry or anything else is left alone.
void restrict_to_owner(const std::filesystem::path& path);

}  // namespace tervalo
