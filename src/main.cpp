// Starts Vantreo: the FTP library, the window, and its start-up before it is shown.
#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QTimer>
#include <thread>

#include "platform/inet/curl_wininet.h"
#include "platform/memory/huge_page_heap.h"
#include "settings/keyring.h"
#include "window/fmPellomar.h"

namespace {

// Start-up timing (bench/run.sh, VANTREO_EXIT_AFTER_SHOW=1): ends the program once the window
// has painted its first frame.
class QuitAfterFirstPaint : public QObject {
 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    return false;
  }
};

}  // namespace

int main(int argc, char* argv[]) {
  memory::reserveHugePageHeap(memory::kProgramHeapReserve);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vantreo"));
  // Reading the system's font list takes about 6 ms and the window needs it only when it first
  // measures text: a second core reads it while the window is built.
  std::thread fontList([] { QFontDatabase::families(); });
  const auto library = inet::makeCurlWinInet();
  WindowServices services;
  services.inet = library.get();
  const auto keyring = settings::makeSecretServiceKeyring();
  services.keyring = keyring.get();
  fmPellomar window(std::move(services));
  window.Form_Load();
  fontList.join();
  QuitAfterFirstPaint quitAfterFirstPaint;
  if (qEnvironmentVariableIsSet("VANTREO_EXIT_AFTER_SHOW"))
    window.installEventFilter(&quitAfterFirstPaint);
  window.show();
  return QApplication::exec();
}
