/*
 * Calls g_mime_init only once, however many threads call this together.
 */
#include "bridge/imap_adapter/mime/gmime_library.hpp"

#include <gmime/gmime.h>

#include <mutex>

namespace tervalo {

void ensure_gmime_ready() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

}  // namespace tervalo
