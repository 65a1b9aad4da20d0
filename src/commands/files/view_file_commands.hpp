#pragma once
// Opening what the page already holds: a file's bytes, or an address.
#include "commands/command.hpp"

namespace tervalo {

// {base64Data, filename, mimeType, program?}: saves the decoded bytes for viewing and opens the
// file; answers the saved path.
CommandResult save_to_temp_and_open(const CommandArgs& args);

// {url}: opens an http, https, mailto or tel address with the desktop's default handler;
// answers "opened". Other schemes, files among them, are refused: a link in a shown message
// must not start local programs or open local files.
CommandResult open_url(const CommandArgs& args);

}  // namespace tervalo
