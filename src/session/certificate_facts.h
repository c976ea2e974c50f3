// What the trust question shows of a server's certificate, read with Qt's TLS backend.
#pragma once

#include <QString>
#include <QStringList>
#include <string>

#include "platform/inet/wininet.h"

namespace session {

struct CertificateFacts {
  bool readable = false;       // false: the server's certificate could not be read
  bool readerMissing = false;  // the program's certificate module is not installed
  QString subject;
  QString issuer;
  QString validFrom;      // UTC
  QString validUntil;     // UTC
  QString fingerprint;    // SHA-256 of the certificate, "AB:CD:..."
  std::string pinnedKey;  // "sha256//" + base64 of the SHA-256 of the public key's DER
  QStringList problems;   // why it failed: "self-signed", "expired", "wrong name", ...
  bool expired = false;   // expired or not yet valid: never pinned
};

CertificateFacts certificateFacts(const inet::ServerCertificate& certificate);

// The Yes/No question, ending in "Trust this certificate for this server?".
QString trustQuestion(const inet::ServerCertificate& certificate, const CertificateFacts& facts);

// The warning for a pinned server whose key changed.
QString changedCertificateWarning(const QString& server, const CertificateFacts& facts);

// The way to forget a server's trust once its owner confirms the change, for the refusals:
// the server's line in the pinned-servers file as it stands there, and the file. `server` is
// "host:port" as the file names it.
QString trustRemovalStep(const QString& server);

}  // namespace session
