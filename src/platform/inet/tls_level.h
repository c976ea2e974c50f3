// How much TLS a new control connection asks libcurl for, from what is known of the server.
#pragma once

#include "platform/inet/connection_contract.h"
#include "platform/inet/ftp_transcript.h"

namespace inet {

// What the log-in showed of the server's TLS.
enum class TlsSeen {
  NotYet,        // before the log-in
  Clear,         // it refused AUTH
  CommandsOnly,  // it took AUTH but refused PROT P: the files travel in clear
  Full,          // the log-in, the commands and the files are protected
};

// libcurl's CURLOPT_USE_SSL levels, as the library uses them.
enum class TlsLevel { None, Try, Control, All };

// A first contact with a server of no record may go on in clear on the same connection when it
// refuses AUTH: that sends no more in clear than the new connection a refusal would otherwise
// need. Once TLS was seen, every new connection to that server demands it, so a reconnect can
// never be talked down to clear text; one that went on in clear goes on so without asking again.
TlsLevel levelForNewConnection(TlsMode mode, TlsSeen seen);

// What a log-in under `mode` showed: with the try level, whether AUTH and PROT P were taken;
// under the other levels, libcurl lets no log-in succeed without both.
TlsSeen tlsSeenAtLogIn(TlsMode mode, const Transcript& transcript);

}  // namespace inet
