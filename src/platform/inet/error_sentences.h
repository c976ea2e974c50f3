// What each error code means to a user, in one plain sentence.
#pragma once

#include <string_view>

#include "platform/inet/wininet.h"

namespace inet {

// Empty for a code that has no sentence: a server's refusal (12003) speaks through its own
// reply, and an unknown code is better left bare than explained wrongly.
std::string_view errorSentence(DWORD error);

}  // namespace inet
