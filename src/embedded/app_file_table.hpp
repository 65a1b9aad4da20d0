#pragma once
// The file table that a program carries. Each program links exactly one definition, generated
// from its web folder at build time (the application's or a test page's).
#include "embedded/embedded_file_table.hpp"

namespace tervalo {

const EmbeddedFileTable& app_file_table();

}  // namespace tervalo
