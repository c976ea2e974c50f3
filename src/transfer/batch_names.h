// Names and paths as a batch handles them: byte strings, joined and checked, never decoded.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/inet/limits.h"
#include "platform/inet/server_path.h"

namespace transfer {

// One walk rule for both sides: at most limits::kDeepestWalkLevel levels below the chosen folder,
// and never a link into a folder already on the path.
inline const std::string kTooDeepReason =
    "It lies deeper than " + std::to_string(limits::kDeepestWalkLevel) + " levels.";
constexpr const char* kLoopReason =
    "It is a link to a folder that holds it (a loop); not followed.";

// Local paths are joined and split by the same byte rules as server paths.
using inet::joinPath;
using inet::lastPart;
using inet::parentOf;
using inet::resolvedPath;

// Why a name listed by a server can't become a local file's name; empty when it can.
std::string localNameProblem(std::string_view name);
// Why a name can't be sent to a server in a command; empty when it can.
std::string commandNameProblem(std::string_view name);

}  // namespace transfer
