// The check every text from the caller passes before anything reaches the server.
#pragma once

#include <string_view>

namespace inet {

// libcurl passes CR, LF and NUL through to the control connection: a password "x\r\nDELE f"
// would delete f. Such texts are refused whole.
inline bool isSafeText(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

}  // namespace inet
