#pragma once
// The page's per-user cache file: naming it, reading, writing and deleting it. The content is
// opaque text to these commands.
#include "commands/command.hpp"

namespace tervalo {

// {username}: creates the Cache folder and answers the user's cache file path.
CommandResult get_cache_file_path(const CommandArgs& args);

// {filePath}: the file's text; the empty text when there is no such file.
CommandResult read_cache_file(const CommandArgs& args);

// {filePath, content}: replaces the file's content as a whole; answers true.
CommandResult write_cache_file(const CommandArgs& args);

// {filePath}: removes the file; answers true, also when there was none.
CommandResult delete_cache_file(const CommandArgs& args);

}  // namespace tervalo
