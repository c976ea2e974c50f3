// The one mapping from libcurl results and FTP replies to WinInet error codes, and the one
// from local file errors (errno) to Win32 codes.
#pragma once

#include <curl/curl.h>

#include "platform/inet/wininet.h"

namespace inet {

// Where the failure happened: a 530 while logging in is a wrong log-in, a 530 later is a
// refusal like any other.
enum class Stage { LogIn, Operation };

// `replyCode` is the code of the server's last reply (0 when none came).
DWORD errorForCurl(CURLcode result, int replyCode, Stage stage);

// What the engine was doing with the local file when errno came.
enum class LocalAccess { ReadSource, CreateTarget };

DWORD errorForLocalFile(int errnoValue, LocalAccess access);

}  // namespace inet
