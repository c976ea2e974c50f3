// Self-signed certificates for the TLS test servers, made at run time.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

struct TlsFiles {
  std::filesystem::path certificate;  // PEM
  std::filesystem::path key;          // PEM, unencrypted
};

enum class CertificateAge { Current, Expired, OtherName };

// A self-signed certificate for 127.0.0.1 (common name and IP address; OtherName: for
// other.example) with a fresh key, as
// `folder`/`name`.crt and .key, readable by the servers. Current ones are made with openssl;
// openssl 3.0 cannot date one in the past, so Expired ones come from python3-cryptography.
// Throws std::runtime_error when it cannot.
TlsFiles makeSelfSignedCertificate(const std::filesystem::path& folder, const std::string& name,
                                   CertificateAge age = CertificateAge::Current);

// "sha256//<base64>" of the certificate's public key, as a pinned trust names it (by openssl).
// Empty when it cannot be computed.
std::string pinnedKeyOf(const TlsFiles& files);

}  // namespace testsupport
