#pragma once
// GMime keeps process-wide tables (charsets, content types) that must exist before its first use.

namespace tervalo {

// Initialises GMime once per process; cheap to call before every use.
void ensure_gmime_ready();

}  // namespace tervalo
