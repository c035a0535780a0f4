#pragma once
// For the catch-all handlers that turn a surprise into a refusal or a dropped connection.

#include <cstdlib>

namespace velmor {

// The fuzz build stops here, so an exception hidden behind a refusal counts as a crash.
inline void signaler_exception() {
#ifdef VELMOR_FUZZ
  std::abort();
#endif
}

}  // namespace velmor
