// Qt Network, which reads certificates, stays out of the process until the first trust
// question: the window starts without it.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "session/certificate_facts.h"
#include "support/tls_certificate.h"

namespace {

std::string fileText(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

bool qtNetworkIsLoaded() {
  return fileText("/proc/self/maps").find("libQt6Network") != std::string::npos;
}

// In a fresh process of its own (the death-test child), where no question was asked yet.
int loadOnFirstQuestion(const std::string& pem) {
  if (qtNetworkIsLoaded()) return 1;
  const inet::ServerCertificate certificate{"127.0.0.1:21", "127.0.0.1", {pem}};
  const session::CertificateFacts facts = session::certificateFacts(certificate);
  if (!facts.readable || facts.subject != QStringLiteral("CN=127.0.0.1")) return 2;
  if (!qtNetworkIsLoaded()) return 3;
  return 0;
}

TEST(CertificateLoading, QtNetworkIsLoadedByTheFirstQuestionNotBefore) {
  QTemporaryDir folder;
  const testsupport::TlsFiles files =
      testsupport::makeSelfSignedCertificate(folder.path().toStdString(), "server");
  const std::string pem = fileText(files.certificate);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(loadOnFirstQuestion(pem)), testing::ExitedWithCode(0), "");
}

}  // namespace
