// The TLS side of an FTP connection: its options, what it tells about its protection, and the
// certificate probe that ends before any log-in.
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>
#include <utility>

#include "platform/inet/curl_assumptions.h"
#include "platform/inet/ftp_connection.h"

namespace inet {

namespace {

// A certificate text larger than this, or more of them, is not a real server's chain.
constexpr std::size_t kMaxCertificateBytes = 64 * 1024;
constexpr int kMaxChainLength = 10;

// libcurl gives each certificate as "Name:value" lines; the PEM text is the "Cert" one.
std::string pemOf(const curl_slist* fields) {
  constexpr std::string_view kPrefix = "Cert:";
  for (const curl_slist* field = fields; field != nullptr; field = field->next) {
    const std::string_view text(field->data);
    if (text.starts_with(kPrefix) && text.size() - kPrefix.size() <= kMaxCertificateBytes) {
      return std::string(text.substr(kPrefix.size()));
    }
  }
  return {};
}

std::vector<std::string> chainOf(const curl_certinfo* info) {
  std::vector<std::string> chain;
  if (info == nullptr) return chain;
  for (int i = 0; i < info->num_of_certs && i < kMaxChainLength; ++i) {
    std::string pem = pemOf(info->certinfo[i]);
    if (!pem.empty()) chain.push_back(std::move(pem));
  }
  return chain;
}

// "AB:CD:...": the SHA-256 of the certificate's DER, as the trust question shows it.
std::string certificateFingerprint(const std::string& pem) {
  const std::unique_ptr<BIO, decltype(&BIO_free)> in(
      BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
  if (!in) return {};
  const std::unique_ptr<X509, decltype(&X509_free)> certificate(
      PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr), &X509_free);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  if (!certificate || X509_digest(certificate.get(), EVP_sha256(), digest, &length) != 1) return {};
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned i = 0; i < length; ++i) {
    if (i > 0) text += ':';
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 15];
  }
  return text;
}

}  // namespace

// "SSL connection using TLSv1.2 / ECDHE-RSA-AES256-GCM-SHA384": the control connection's
// handshake comes first after it opened; the data connections' repeat it.
void FtpConnection::noteTlsText(std::string_view text) {
  constexpr std::size_t kMostTlsTextBytes = 256;
  if (tlsTraced_ || !text.starts_with(curl_assumptions::kTlsConnectionText)) return;
  text.remove_prefix(curl_assumptions::kTlsConnectionText.size());
  text = text.substr(0, std::min({text.find('\n'), text.find('\r'), kMostTlsTextBytes}));
  const std::size_t slash = text.find(" / ");
  tlsTraced_ = true;
  certificatePending_ = true;
  if (slash == std::string_view::npos) return tracer_.status("TLS " + std::string(text));
  tracer_.status("TLS " + std::string(text.substr(0, slash)) + ", cipher " +
                 std::string(text.substr(slash + 3)));
}

void FtpConnection::traceCertificate() {
  curl_certinfo* info = nullptr;
  if (api_->easy_getinfo(curl_, CURLINFO_CERTINFO, &info) != CURLE_OK || info == nullptr ||
      info->num_of_certs < 1)
    return;
  const std::string fingerprint = certificateFingerprint(pemOf(info->certinfo[0]));
  if (!fingerprint.empty()) tracer_.status("Certificate SHA-256 " + fingerprint);
}

std::string FtpConnection::serverUrl() const {
  const bool implicit = settings_.tls.mode == TlsSettings::Mode::Implicit;
  return (implicit ? "ftps://" : "ftp://") + settings_.address.urlAuthority();
}

void FtpConnection::applyProxyOptions(CURL* curl) const {
  // Direct means direct: an ftp_proxy in the environment must not reroute us.
  if (settings_.proxy.mode == ProxySetting::Mode::Direct)
    api_->easy_setopt(curl, CURLOPT_PROXY, "");
  if (settings_.proxy.mode == ProxySetting::Mode::Given) {
    api_->easy_setopt(curl, CURLOPT_PROXY, settings_.proxy.text.c_str());
    api_->easy_setopt(curl, CURLOPT_HTTPPROXYTUNNEL, 1L);  // keeps the FTP commands ours
  }
}

TlsLevel levelForNewConnection(TlsMode mode, TlsSeen seen) {
  if (mode != TlsMode::Offered) return TlsLevel::All;
  switch (seen) {
    case TlsSeen::NotYet:
      return TlsLevel::Try;
    case TlsSeen::Clear:
      return TlsLevel::None;
    case TlsSeen::CommandsOnly:
      return TlsLevel::Control;
    case TlsSeen::Full:
      return TlsLevel::All;
  }
  return TlsLevel::All;
}

TlsSeen tlsSeenAtLogIn(TlsMode mode, const Transcript& transcript) {
  if (mode != TlsMode::Offered) return TlsSeen::Full;
  bool authTaken = false;
  bool protTaken = false;
  for (const Exchange& exchange : transcript.exchanges()) {
    const int code = exchange.reply.code;
    if (exchange.command.starts_with("AUTH ") && (code == 234 || code == 334)) authTaken = true;
    if (exchange.command == "PROT P" && code / 100 == 2) protTaken = true;
  }
  if (!authTaken) return TlsSeen::Clear;
  return protTaken ? TlsSeen::Full : TlsSeen::CommandsOnly;
}

TlsLevel FtpConnection::newConnectionLevel() const {
  return levelForNewConnection(settings_.tls.mode, tlsSeen_);
}

// libcurl reuses the control connection only while these stay the same (the TLS level
// included), and checks the key again on every data connection and reconnect.
void FtpConnection::applyTlsOptions(CURL* curl, TlsLevel level) const {
  static constexpr long kCurlLevels[] = {CURLUSESSL_NONE, CURLUSESSL_TRY, CURLUSESSL_CONTROL,
                                         CURLUSESSL_ALL};
  if (level == TlsLevel::None) return;
  api_->easy_setopt(curl, CURLOPT_USE_SSL, kCurlLevels[static_cast<int>(level)]);
  api_->easy_setopt(curl, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
  // TLS 1.2 exactly: over TLS 1.3, libcurl 7.88 ends an upload's data connection before
  // vsftpd 3.0.3 has read it all, and the server keeps a cut file ("426 Failure reading
  // network stream"; curl issue 6149).
  api_->easy_setopt(
      curl, CURLOPT_SSLVERSION,
      static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2));
  const std::string& pin = settings_.tls.pinnedKey;
  if (pin.empty()) return;
  // The pinned key is the trust: the certificate may be self-signed, expired or for another
  // name, as the user saw when trusting it.
  api_->easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
  api_->easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
  api_->easy_setopt(curl, CURLOPT_PINNEDPUBLICKEY, pin.c_str());
}

ConnectionSecurity FtpConnection::security() const {
  ConnectionSecurity security;
  security.server = settings_.address.urlAuthority();
  security.tls = tlsSeen_ == TlsSeen::Full;
  security.commandsOnly = tlsSeen_ == TlsSeen::CommandsOnly;
  security.implicitTls = settings_.tls.mode == TlsSettings::Mode::Implicit;
  security.pinned = tlsSeen_ != TlsSeen::Clear && !settings_.tls.pinnedKey.empty();
  return security;
}

ServerCertificate FtpConnection::fetchCertificate() const {
  ServerCertificate certificate{settings_.address.urlAuthority(), settings_.address.host, {}};
  CURL* probe = api_ != nullptr ? api_->easy_init() : nullptr;
  if (probe == nullptr) return certificate;
  const std::string url = serverUrl() + "/";
  api_->easy_setopt(probe, CURLOPT_URL, url.c_str());
  api_->easy_setopt(probe, CURLOPT_PROTOCOLS_STR, "ftp,ftps");
  api_->easy_setopt(probe, CURLOPT_NOBODY, 1L);
  api_->easy_setopt(probe, CURLOPT_NOSIGNAL, 1L);
  api_->easy_setopt(probe, CURLOPT_CONNECTTIMEOUT, settings_.timeouts.connectSeconds);
  api_->easy_setopt(probe, CURLOPT_SERVER_RESPONSE_TIMEOUT, settings_.timeouts.responseSeconds);
  applyProxyOptions(probe);
  api_->easy_setopt(probe, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  api_->easy_setopt(probe, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
  api_->easy_setopt(probe, CURLOPT_SSL_VERIFYPEER, 0L);
  api_->easy_setopt(probe, CURLOPT_SSL_VERIFYHOST, 0L);
  api_->easy_setopt(probe, CURLOPT_CERTINFO, 1L);
  // The handshake ends at the key check, before any log-in (curl_assumptions::kNoServersKey).
  api_->easy_setopt(probe, CURLOPT_PINNEDPUBLICKEY, curl_assumptions::kNoServersKey);
  // Should the key check ever come later, the probe still carries no real log-in.
  api_->easy_setopt(probe, CURLOPT_USERNAME, "anonymous");
  api_->easy_setopt(probe, CURLOPT_PASSWORD, "anonymous@");
  (void)api_->easy_perform(probe);  // ends with the key mismatch, by design
  curl_certinfo* info = nullptr;
  api_->easy_getinfo(probe, CURLINFO_CERTINFO, &info);
  certificate.chainPem = chainOf(info);
  api_->easy_cleanup(probe);
  return certificate;
}

}  // namespace inet
