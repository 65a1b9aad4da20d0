#pragma once
// Downloads for the page: a file's bytes as Base64, or a file saved and opened with a program.
#include "commands/command.hpp"

namespace tervalo {

// {url}: a plain GET (no User-Agent, no cookie); the body in Base64, whatever the status.
asio::awaitable<CommandResult> download_file_base64(CommandContext& context,
                                                    const CommandArgs& args);

// {url, filename, mimeType, program?}: downloads the file, saves it for viewing and opens it;
// answers the saved path. A response that is not a success is not saved: it would be the
// server's error page opened as the file.
asio::awaitable<CommandResult> download_and_open(CommandContext& context, const CommandArgs& args);

}  // namespace tervalo
