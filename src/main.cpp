// Starts Vantreo: the FTP library, the window, and its start-up before it is shown.
#include <QApplication>
#include <QFontDatabase>
#include <thread>

#include "platform/inet/curl_wininet.h"
#include "settings/keyring.h"
#include "window/first_paint.h"
#include "window/fmPellomar.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vantreo"));
  // Reading the system's font list is slow and the window needs it only when it first measures
  // text: a second core reads it while the window is built.
  std::thread fontList([] { QFontDatabase::families(); });
  const auto library = inet::makeCurlWinInet();
  WindowServices services;
  services.inet = library.get();
  const auto keyring = settings::makeSecretServiceKeyring();
  services.keyring = keyring.get();
  fmPellomar window(std::move(services));
  window.Form_Load();
  fontList.join();
  QuitAfterFirstPaint quitAfterFirstPaint(window);
  window.show();
  return QApplication::exec();
}
