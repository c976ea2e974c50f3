// Reading a server's certificate for the trust question: names, dates, fingerprint, problems.
#include "session/certificate_facts.h"

#include <QCryptographicHash>
#include <QSslCertificate>
#include <QSslError>
#include <QSslKey>

#include "settings/pinned_servers.h"

namespace session {

namespace {

constexpr qsizetype kMaxFieldLength = 200;  // the server chose these texts

struct ProblemRow {
  QSslError::SslError error;
  const char* text;
};

// One row per reason the user is told; several Qt errors mean the same to them.
constexpr ProblemRow kProblems[] = {
    {QSslError::SelfSignedCertificate, "self-signed"},
    {QSslError::SelfSignedCertificateInChain, "self-signed"},
    {QSslError::CertificateExpired, "expired"},
    {QSslError::CertificateNotYetValid, "not yet valid"},
    {QSslError::HostNameMismatch, "wrong name"},
    {QSslError::UnableToGetLocalIssuerCertificate, "issuer not trusted"},
    {QSslError::UnableToVerifyFirstCertificate, "issuer not trusted"},
    {QSslError::UnableToGetIssuerCertificate, "issuer not trusted"},
    {QSslError::CertificateUntrusted, "not trusted"},
    {QSslError::CertificateRevoked, "revoked"},
};

QString shown(QString text) {
  for (QChar& c : text) {
    if (c.category() == QChar::Other_Control) c = QLatin1Char('?');
  }
  return text.size() > kMaxFieldLength ? text.left(kMaxFieldLength) + QStringLiteral("...") : text;
}

QString distinguishedName(const QSslCertificate& certificate, bool subject) {
  QStringList parts;
  const auto attributes =
      subject ? certificate.subjectInfoAttributes() : certificate.issuerInfoAttributes();
  for (const QByteArray& attribute : attributes) {
    const QStringList values =
        subject ? certificate.subjectInfo(attribute) : certificate.issuerInfo(attribute);
    parts << QString::fromLatin1(attribute) + QLatin1Char('=') + values.join(QStringLiteral(", "));
  }
  return shown(parts.join(QStringLiteral(", ")));
}

QString colonHex(const QByteArray& bytes) {
  return QString::fromLatin1(bytes.toHex(':').toUpper());
}

// In the table's order, whatever order the checks found them in.
QStringList problemsOf(const QList<QSslCertificate>& chain, const QString& host) {
  QList<QSslError::SslError> found;
  for (const QSslError& error : QSslCertificate::verify(chain, host)) found << error.error();
  QStringList problems;
  for (const ProblemRow& row : kProblems) {
    const QString text = QString::fromLatin1(row.text);
    if (found.contains(row.error) && !problems.contains(text)) problems << text;
  }
  if (problems.isEmpty()) problems << QStringLiteral("not verified by the system's certificates");
  return problems;
}

}  // namespace

CertificateFacts certificateFacts(const inet::ServerCertificate& certificate) {
  CertificateFacts facts;
  QList<QSslCertificate> chain;
  for (const std::string& pem : certificate.chainPem) {
    chain += QSslCertificate::fromData(QByteArray::fromStdString(pem), QSsl::Pem);
  }
  if (chain.isEmpty() || chain.first().isNull()) return facts;
  const QSslCertificate& leaf = chain.first();
  const QByteArray publicKey = leaf.publicKey().toDer();
  if (publicKey.isEmpty()) return facts;
  facts.readable = true;
  facts.subject = distinguishedName(leaf, true);
  facts.issuer = distinguishedName(leaf, false);
  facts.validFrom = leaf.effectiveDate().toUTC().toString(Qt::ISODate);
  facts.validUntil = leaf.expiryDate().toUTC().toString(Qt::ISODate);
  facts.fingerprint = colonHex(leaf.digest(QCryptographicHash::Sha256));
  facts.pinnedKey =
      "sha256//" +
      QCryptographicHash::hash(publicKey, QCryptographicHash::Sha256).toBase64().toStdString();
  facts.problems = problemsOf(chain, QString::fromStdString(certificate.host));
  const QDateTime now = QDateTime::currentDateTimeUtc();
  facts.expired = now > leaf.expiryDate() || now < leaf.effectiveDate();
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
  return text + QStringLiteral(
                    "If the server's owner confirms that its certificate changed, "
                    "remove the line starting with \"%1\" from %2 and connect again.")
                    .arg(server, settings::pinnedServersPath());
}

}  // namespace session
