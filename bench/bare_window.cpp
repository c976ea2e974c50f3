// The start-up baseline: a bare Qt window of the program's size, ended after its first paint
// exactly as the program is (VANTREO_EXIT_AFTER_SHOW=1).
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

class QuitAfterFirstPaint : public QObject {
 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    return false;
  }
};

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QWidget window;
  window.setFixedSize(558, 250);  // the program's window, in pixels
  QuitAfterFirstPaint quitAfterFirstPaint;
  if (qEnvironmentVariableIsSet("VANTREO_EXIT_AFTER_SHOW"))
    window.installEventFilter(&quitAfterFirstPaint);
  window.show();
  return QApplication::exec();
}
