// Starts Vantreo: the FTP library, the window, and its start-up before it is shown.
#include <QApplication>

#include "platform/inet/curl_wininet.h"
#include "window/fmPellomar.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vantreo"));
  const auto library = inet::makeCurlWinInet();
  WindowServices services;
  services.inet = library.get();
  fmPellomar window(std::move(services));
  window.Form_Load();
  window.show();
  return QApplication::exec();
}
