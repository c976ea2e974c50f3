// The window's controls: their containers, places in twips, captions, fonts and tab order.
#include <QDir>
#include <QFont>

#include "platform/toolkit/twips.h"
#include "window/fmPellomar.h"

using toolkit::Background;
using toolkit::Border;
using toolkit::placeTwips;

namespace {

// "MS Sans Serif" is not on Linux; Liberation Sans has Arial's metrics, the closest fit to
// its widths, so captions fit the places they were measured for.
QFont sansFont(double points) {
  QFont font(QStringLiteral("Liberation Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(points);
  return font;
}

// Puts a new control at its place (twips) and records its place in the tab order.
template <typename Control>
Control* placed(Control* control, int left, int top, int width, int height, int tab) {
  placeTwips(control, left, top, width, height);
  control->setProperty("tabIndex", tab);
  return control;
}

}  // namespace

void fmPellomar::createControls() {
  // The toolkit's default font was 8-point "MS Sans Serif", a bitmap font narrower than any
  // scalable sans at that size; half a point less gives the same widths.
  setFont(sansFont(7.5));
  // Created back to front: a control created later lies above the ones before it.
  createBrowser();
  createLoginPanel();
  createSessionPanel();
  Check2 = placed(new toolkit::PushCheckBox(QStringLiteral("X"), this), 7800, 120, 255, 255, 12);
  Check3 = placed(new toolkit::PushCheckBox(QStringLiteral("_"), this), 8040, 120, 255, 255, 13);
  for (auto* button : {Check2, Check3}) {
    button->setStyleSheet(QStringLiteral(
        "QPushButton { background: black; color: white; border: 1px outset #808080; padding: 0; }"
        "QPushButton:checked { border-style: inset; }"));
  }
  setTabOrder();
}

void fmPellomar::createBrowser() {
  Label5 = placed(new toolkit::Label(QStringLiteral("Brackwood's"), this, Background::Transparent),
                  720, 2760, 6135, 255, 26);
  Label5->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Label5->setFont(sansFont(9.75));
  Label5->setStyleSheet(QStringLiteral("color: black;"));
  Label6 = placed(new toolkit::Label(QStringLiteral("Vantreo"), this, Background::Transparent), 840,
                  3000, 5895, 375, 27);
  Label6->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Label6->setFont(sansFont(13.5));
  Label8 =
      placed(new toolkit::Label(
                 QStringLiteral("More small programs from the makers of Vantreo on our web site."),
                 this, Background::Transparent),
             1200, 3480, 6015, 255, 29);

  // The lists start in the user's folder, not in the working directory that holds the
  // program's own files: a Get there could replace the saved login or a tree picture.
  const QString start = services_.startFolder.isEmpty() ? QDir::homePath() : services_.startFolder;
  Drive1 = placed(new toolkit::DriveList(services_.drives, this, start), 3840, 240, 3255, 315, 0);
  Dir1 = placed(new toolkit::DirList(this, start), 3840, 600, 1695, 2115, 7);
  File1 = placed(new toolkit::FileList(this, start), 5640, 600, 1575, 2040, 8);
  TreeView1 = placed(new toolkit::TreeView(this), 360, 240, 2295, 2415, 9);
  cmdGet = placed(new toolkit::CommandButton(QStringLiteral("--->Get--->"), this), 2760, 1200, 975,
                  375, 10);
  cmdPut = placed(new toolkit::CommandButton(QStringLiteral("<---Put<---"), this), 2760, 1680, 975,
                  375, 11);
  optBin =
      placed(new toolkit::OptionButton(QStringLiteral("Binary"), this), 3120, 3840, 855, 255, 14);
  optAscii =
      placed(new toolkit::OptionButton(QStringLiteral("Ascii"), this), 2160, 3840, 855, 255, 15);
  optBin->hide();
  optAscii->hide();
}

void fmPellomar::createLoginPanel() {
  Picture1 = placed(new toolkit::PictureBox(this, Border::None), 0, 0, 8535, 3735, 16);
  Picture1->setPicture(background_);
  label4 =
      placed(new toolkit::Label(QStringLiteral("Password:"), Picture1, Background::Transparent),
             1080, 1320, 855, 255, 18);
  Label3 =
      placed(new toolkit::Label(QStringLiteral("User Name:"), Picture1, Background::Transparent),
             960, 840, 975, 255, 19);
  Label2 = placed(
      new toolkit::Label(QStringLiteral("FTP Server Adress:"), Picture1, Background::Transparent),
      480, 360, 1575, 255, 20);
  Label7 = placed(new toolkit::Label(QStringLiteral("Save User Name, Password, and FTP Server"),
                                     Picture1, Background::Transparent),
                  3120, 2160, 3255, 255, 28);

  chkPassive = placed(new toolkit::CheckBox(Picture1), 7320, 3360, 255, 195, 17);
  chkPassive->setText(QStringLiteral("Passive FTP syntax"));
  chkPassive->hide();
  cmdDisconnect = placed(new toolkit::CommandButton(QStringLiteral("Disconnect"), Picture1), 4320,
                         2880, 2175, 495, 6);
  cmdConnect = placed(new toolkit::CommandButton(QStringLiteral("Connect"), Picture1), 1080, 2880,
                      2175, 495, 5);
  txtPassword = placed(new toolkit::TextBox(Picture1), 1920, 1320, 5055, 375, 3);
  txtPassword->setPasswordChar(QLatin1Char('*'));
  txtUser = placed(new toolkit::TextBox(Picture1), 1920, 840, 5055, 375, 2);
  txtServer = placed(new toolkit::TextBox(Picture1), 1920, 360, 5055, 375, 1);
  Check1 = placed(new toolkit::CheckBox(Picture1), 2880, 2160, 255, 255, 4);
  Check1->setAutoFillBackground(true);
  QPalette palette = Check1->palette();
  palette.setColor(QPalette::Window, QColor(128, 128, 255));
  Check1->setPalette(palette);
}

void fmPellomar::createSessionPanel() {
  Picture2 = placed(new toolkit::PictureBox(this, Border::Single), 0, 7320, 8415, 855, 21);
  Picture2->setPicture(background_);
  Picture2->hide();
  Line1 = new toolkit::Line(Picture2, 0, 600, 8280, 600);
  Label1 = placed(new toolkit::Label(QStringLiteral("TIS Compatible Proxy (No CERN):"), Picture2,
                                     Background::Opaque),
                  4200, 120, 2535, 255, 25);
  cmdClosehOpen =
      placed(new toolkit::CommandButton(QStringLiteral("Close Internet Session"), Picture2), 2040,
             0, 1935, 495, 22);
  txtProxy = placed(new toolkit::TextBox(Picture2), 6960, 0, 1095, 435, 23);
  cmdInternetOpen =
      placed(new toolkit::CommandButton(QStringLiteral("Start Internet Session"), Picture2), 0, 0,
             1935, 495, 24);
}

// Keyboard order follows each control's tab place, whatever its container.
void fmPellomar::setTabOrder() {
  QList<QWidget*> ordered(30, nullptr);
  for (QWidget* child : findChildren<QWidget*>()) {
    const QVariant tab = child->property("tabIndex");
    if (tab.isValid() && tab.toInt() >= 0 && tab.toInt() < ordered.size())
      ordered[tab.toInt()] = child;
  }
  QWidget* previous = nullptr;
  for (QWidget* control : ordered) {
    if (!control || control->focusPolicy() == Qt::NoFocus) continue;
    if (previous) QWidget::setTabOrder(previous, control);
    previous = control;
  }
}
