// The check every text from the caller passes before anything reaches the server.
#pragma once

#include <string_view>

namespace inet {

// libcurl passes CR, LF and NUL through to the control connection: a password "x\r\nDELE f"
// would delete f. Such texts are refused whole.
inline bool isSafeText(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// A file name goes to libcurl inside the URL, and libcurl refuses a URL path with a control
// character in it (and drops the connection): such a name is refused before.
inline bool fitsInUrlPath(std::string_view name) {
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

}  // namespace inet
