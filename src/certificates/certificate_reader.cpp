// Reading a server's certificate for the trust question: names, dates, fingerprint, problems.
// Built as a module of its own: Qt Network, which reads the certificates, takes milliseconds to
// load, and the program loads this module only when it first asks about a certificate.
#include <QCryptographicHash>
#include <QSslCertificate>
#include <QSslError>
#include <QSslKey>

#include "session/certificate_facts.h"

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

CertificateFacts readCertificate(const inet::ServerCertificate& certificate) {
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

}  // namespace

}  // namespace session

extern "C" Q_DECL_EXPORT void vantreoReadCertificate(const inet::ServerCertificate* certificate,
                                                     session::CertificateFacts* facts) {
  *facts = session::readCertificate(*certificate);
}
