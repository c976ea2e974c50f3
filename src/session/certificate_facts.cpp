// What the trust question shows of a server's certificate, and its wording.
#include "session/certificate_facts.h"

#include <QCoreApplication>
#include <QLibrary>

#include "settings/pinned_servers.h"

namespace session {

namespace {

using CertificateReader = void (*)(const inet::ServerCertificate*, CertificateFacts*);

// The module that reads certificates (with Qt Network) is loaded at the first question, not at
// start-up. It lies in lib/vantreo beside the installed program's bin, or in the build tree
// beside the program or one folder above it (tests, benchmarks).
CertificateReader loadCertificateReader() {
  const QString folder = QCoreApplication::applicationDirPath();
  for (const QString& place :
       {folder + QStringLiteral("/../lib/vantreo"), folder, folder + QStringLiteral("/..")}) {
    QLibrary module(place + QStringLiteral("/vantreo_certificates"));
    if (!module.load()) continue;
    if (auto reader = reinterpret_cast<CertificateReader>(module.resolve("vantreoReadCertificate")))
      return reader;
  }
  return nullptr;
}

}  // namespace

CertificateFacts certificateFacts(const inet::ServerCertificate& certificate) {
  static const CertificateReader reader = loadCertificateReader();
  CertificateFacts facts;
  facts.readerMissing = reader == nullptr;
  if (reader != nullptr) reader(&certificate, &facts);
  return facts;
}

QString trustQuestion(const inet::ServerCertificate& certificate, const CertificateFacts& facts) {
  QString text =
      QStringLiteral("The server %1 shows a certificate that could not be verified (%2).\n\n")
          .arg(QString::fromStdString(certificate.server),
               facts.problems.join(QStringLiteral(", ")));
  text +=
      QStringLiteral(
          "Subject: %1\nIssuer: %2\nValid from: %3\nValid until: %4\n"
          "SHA-256 fingerprint: %5\n\n")
          .arg(facts.subject, facts.issuer, facts.validFrom, facts.validUntil, facts.fingerprint);
  text += facts.expired ? QStringLiteral(
                              "The certificate is out of date: Yes trusts it until Vantreo ends, "
                              "and it is not remembered.\n")
                        : QStringLiteral(
                              "Yes remembers its key for this server; a changed key will be "
                              "refused. Your password is sent only after Yes.\n");
  return text + QStringLiteral("Trust this certificate for this server?");
}

QString changedCertificateWarning(const QString& server, const CertificateFacts& facts) {
  QString text = QStringLiteral(
                     "WARNING: the certificate of %1 is not the one you trusted. Someone may be "
                     "intercepting the connection. Nothing was sent to the server, and Vantreo "
                     "will not connect to it.\n\n")
                     .arg(server);
  if (facts.readable) {
    text += QStringLiteral("It now shows: %1\nSHA-256 fingerprint: %2\n\n")
                .arg(facts.subject, facts.fingerprint);
  }
  return text + QStringLiteral("If the server's owner confirms that its certificate changed, ") +
         trustRemovalStep(server);
}

// A trust held for this run alone (an out-of-date certificate) has no line to remove.
QString trustRemovalStep(const QString& server) {
  const auto trust = settings::pinnedServer(server.toStdString());
  if (!trust) return QStringLiteral("end Vantreo, start it again and connect.");
  return QStringLiteral("remove the line \"%1\" from %2 and connect again.")
      .arg(settings::pinnedServerLine(*trust), settings::pinnedServersPath());
}

}  // namespace session
