// The start-up baseline: a bare Qt window of the program's size, ended after its first paint
// exactly as the program is (VANTREO_EXIT_AFTER_SHOW=1).
#include <QApplication>
#include <QWidget>

#include "window/first_paint.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QWidget window;
  window.setFixedSize(558, 250);  // the program's window, in pixels
  QuitAfterFirstPaint quitAfterFirstPaint(window);
  window.show();
  return QApplication::exec();
}
