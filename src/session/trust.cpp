// Connecting with TLS trust: the question for an unverified certificate, the pinned keys, the
// refusals of a changed key or a lost TLS, and the lock mark on the server's node.
#include "session/trust.h"

#include "platform/inet/server_address.h"
#include "session/certificate_facts.h"
#include "settings/pinned_servers.h"

namespace session {

namespace {

QString protectionText(const inet::ConnectionSecurity& security) {
  if (security.ssh) return sshProtectionText(security);
  if (!security.tls && !security.commandsOnly) {
    return QStringLiteral("Not protected: plain FTP, the password and files travel in clear");
  }
  QString text = security.commandsOnly ? QStringLiteral("Partly protected with TLS")
                                       : QStringLiteral("Protected with TLS");
  text +=
      security.implicitTls ? QStringLiteral(" (implicit, ftps)") : QStringLiteral(" (AUTH TLS)");
  text += security.pinned ? QStringLiteral(", certificate trusted by you")
                          : QStringLiteral(", certificate verified by the system");
  // The server took TLS for the log-in but refused it for the files (PROT P).
  if (security.commandsOnly) text += QStringLiteral("; the files travel in clear");
  return text;
}

// "host:port" as the pinned-servers file names the server typed as `server`.
QString trustKey(const QString& server) {
  const auto address = inet::parseServerAddress(server.toStdString(), inet::kDefaultFtpPort);
  return address ? QString::fromStdString(address->urlAuthority()) : server;
}

}  // namespace

Trust::Trust(inet::WinInet& inet, toolkit::MsgBoxFunction msgBox)
    : inet_(inet), msgBox_(msgBox), hostKeys_(inet, msgBox) {}

// The password goes out only in the connect after the user trusted the certificate: the
// failed one ended at the TLS handshake, before any log-in.
inet::HINTERNET Trust::connect(inet::HINTERNET hOpen, const ServerConnection& connection,
                               inet::DWORD& error) {
  applyKnownTrust(hOpen);
  const auto connectOnce = [&] {
    const inet::HINTERNET handle = connection.connect(inet_, hOpen);
    error = inet_.GetLastError();
    return handle;
  };
  inet::HINTERNET handle = connectOnce();
  if (handle == 0 && error == inet::ERROR_INTERNET_SEC_CERT_ERRORS && askTrust(hOpen)) {
    handle = connectOnce();
  } else if (handle == 0 && hostKeys_.settle(hOpen, error)) {
    // A host key trusted now may be followed by a key that wants its passphrase.
    handle = connectOnce();
    if (handle == 0 && hostKeys_.settle(hOpen, error)) handle = connectOnce();
    hostKeys_.finish(hOpen, handle != 0);
  } else if (handle == 0) {
    explainRefusal(error, QString::fromStdString(connection.address));
  }
  if (handle != 0) rememberTls(handle);
  return handle;
}

// Exactly what the file holds now, then this run's trusts (an out-of-date certificate trusted
// for now wins): a line the user removed from the file no longer holds at this connect.
void Trust::applyKnownTrust(inet::HINTERNET hOpen) {
  hostKeys_.applyFiles(hOpen);
  std::vector<inet::ServerTrust> trusts = settings::readPinnedServers();
  for (const auto& [server, key] : sessionPinnedKeys_) trusts.push_back({server, key});
  inet_.InternetResetServerTrustsA(hOpen, trusts);
}

bool Trust::askTrust(inet::HINTERNET hOpen) {
  inet::ServerCertificate certificate;
  if (!inet_.InternetGetServerCertificateA(&certificate)) return false;
  const CertificateFacts facts = certificateFacts(certificate);
  const QString server = QString::fromStdString(certificate.server);
  if (facts.readerMissing) {
    msgBox_(QStringLiteral("The certificate of %1 can't be read: the program's module "
                           "vantreo_certificates is missing. Reinstall Vantreo. Not connected.")
                .arg(server),
            toolkit::MsgButtons::Ok);
    return false;
  }
  if (!facts.readable) {
    msgBox_(
        QStringLiteral("The server %1 sent no readable certificate. Not connected.").arg(server),
        toolkit::MsgButtons::Ok);
    return false;
  }
  if (msgBox_(trustQuestion(certificate, facts), toolkit::MsgButtons::YesNo) !=
      toolkit::MsgAnswer::Yes) {
    msgBox_(QStringLiteral("Not connected: the certificate of %1 was not trusted. Your password "
                           "was not sent.")
                .arg(server),
            toolkit::MsgButtons::Ok);
    return false;
  }
  const inet::ServerTrust trust{certificate.server, facts.pinnedKey};
  if (facts.expired || !settings::savePinnedServer(trust)) {
    sessionPinnedKeys_[trust.server] = trust.pinnedKey;
  }
  return inet_.InternetSetServerTrustA(hOpen, trust);
}

void Trust::explainRefusal(inet::DWORD error, const QString& server) {
  if (error == inet::ERROR_INTERNET_SSH_HOST_KEY_CHANGED) {
    hostKeys_.explainChange();
  } else if (error == inet::ERROR_INTERNET_SEC_CERT_PIN_MISMATCH) {
    inet::ServerCertificate certificate;
    const bool shown = inet_.InternetGetServerCertificateA(&certificate);
    const QString pinned = shown ? QString::fromStdString(certificate.server) : server;
    msgBox_(changedCertificateWarning(pinned,
                                      shown ? certificateFacts(certificate) : CertificateFacts{}),
            toolkit::MsgButtons::Ok);
  } else if (error == inet::ERROR_INTERNET_TLS_NOT_OFFERED) {
    msgBox_(QStringLiteral("WARNING: %1 was used with TLS before, but now offers no TLS. Someone "
                           "may be intercepting the connection. Vantreo will not send your "
                           "password in clear; nothing was sent.\n\n"
                           "If the server's owner confirms that it no longer offers TLS, ")
                    .arg(server) +
                trustRemovalStep(trustKey(server)),
            toolkit::MsgButtons::Ok);
  }
}

// A server once used with TLS stays TLS-only: a later offer without TLS is refused.
void Trust::rememberTls(inet::HINTERNET handle) {
  inet::ConnectionSecurity security;
  if (!inet_.InternetGetConnectionSecurityA(handle, &security) || !security.tls) return;
  if (security.pinned || settings::pinnedServer(security.server)) return;
  if (sessionPinnedKeys_.count(security.server) != 0) return;
  settings::savePinnedServer(inet::ServerTrust{security.server, {}});
}

bool Trust::holdsKey(const std::string& server) const {
  return sessionPinnedKeys_.count(server) != 0 || settings::pinnedServer(server).has_value();
}

bool Trust::forgetKey(inet::HINTERNET hOpen, const std::string& server) {
  sessionPinnedKeys_.erase(server);
  const bool removed = settings::removePinnedServer(server);
  if (hOpen != 0) applyKnownTrust(hOpen);
  return removed;
}

std::optional<inet::ConnectionSecurity> Trust::security(inet::HINTERNET hConnect) {
  inet::ConnectionSecurity security;
  if (!inet_.InternetGetConnectionSecurityA(hConnect, &security)) return std::nullopt;
  return security;
}

void Trust::showProtection(toolkit::TreeNode root,
                           const std::optional<inet::ConnectionSecurity>& security) {
  if (root && security) root.setToolTip(protectionText(*security));
}

}  // namespace session
