// Making self-signed certificates with openssl (or python3-cryptography for expired ones).
#include "tls_certificate.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace testsupport {

namespace {

namespace fs = std::filesystem;

// Valid from 2000 to 2001: expired whenever the tests run.
constexpr const char* kExpiredScript = R"(
import datetime, sys
from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.x509.oid import NameOID
import ipaddress
key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "127.0.0.1")])
certificate = (x509.CertificateBuilder().subject_name(name).issuer_name(name)
    .public_key(key.public_key()).serial_number(x509.random_serial_number())
    .not_valid_before(datetime.datetime(2000, 1, 1)).not_valid_after(datetime.datetime(2001, 1, 1))
    .add_extension(x509.SubjectAlternativeName([x509.IPAddress(ipaddress.ip_address("127.0.0.1"))]), False)
    .sign(key, hashes.SHA256()))
open(sys.argv[1], "wb").write(certificate.public_bytes(serialization.Encoding.PEM))
open(sys.argv[2], "wb").write(key.private_bytes(serialization.Encoding.PEM,
    serialization.PrivateFormat.TraditionalOpenSSL, serialization.NoEncryption()))
)";

// Takes anything but a normal exit with 0 as failure, including a shell that could not be started
// or a command killed by a signal. The exception passes through makeSelfSignedCertificate to its
// caller.
void run(const std::string& command) {
  const int status = std::system(command.c_str());
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("failed: " + command);
  }
}

std::string quoted(const std::string& text) {
  return "'" + text + "'";  // the paths are our own temporary ones, without quotes
}

}  // namespace

TlsFiles makeSelfSignedCertificate(const fs::path& folder, const std::string& name,
                                   CertificateAge age) {
  const TlsFiles files{folder / (name + ".crt"), folder / (name + ".key")};
  if (age == CertificateAge::Expired) {
    // The whole script travels as one single-quoted shell argument, so it must not contain a
    // single quote itself. The certificate path arrives as sys.argv[1] and the key path as
    // sys.argv[2], in that order.
    run("/usr/bin/python3 -c " + quoted(kExpiredScript) + " " + quoted(files.certificate) + " " +
        quoted(files.key));
  } else {
    // This holds the value for -subj plus a further -addext option, and goes into the command
    // unquoted so that the shell splits it into separate arguments. The subject alternative name
    // matters because TLS clients check the host against it: an address needs the IP: form, a host
    // name the DNS: form.
    const std::string name = age == CertificateAge::OtherName
                                 ? "/CN=other.example -addext subjectAltName=DNS:other.example"
                                 : "/CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1";
    // With -nodes the key is written unencrypted, so a server can load it without a passphrase.
    run("openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj " + name + " -keyout " +
        quoted(files.key) + " -out " + quoted(files.certificate) + " 2>/dev/null");
  }
  fs::permissions(files.certificate, fs::perms(0644));
  fs::permissions(files.key, fs::perms(0644));  // vsftpd reads it as root, pyftpdlib as us
  return files;
}

std::string pinnedKeyOf(const TlsFiles& files) {
  // Takes the public key out of the certificate, turns it from PEM into DER, hashes that and
  // encodes the 32-byte digest as base64. As only the key is hashed, another certificate with the
  // same key gives the same pin.
  const std::string command = "openssl x509 -pubkey -noout -in " + quoted(files.certificate) +
                              " | openssl pkey -pubin -outform der"
                              " | openssl dgst -sha256 -binary | base64";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  if (::pclose(pipe) != 0) return {};
  while (!output.empty() && output.back() == '\n') output.pop_back();
  // 32 bytes make 44 base64 characters, so a full pin is 52 characters long with its prefix. The
  // line end that base64 adds is stripped above, as it would keep the pin from matching.
  return output.empty() ? std::string() : "sha256//" + output;
}

}  // namespace testsupport
