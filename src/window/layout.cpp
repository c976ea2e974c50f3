// The window's controls: their containers, places in twips, captions, fonts and tab order.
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

void setTab(QWidget* control, int tab) {
  control->setProperty("tabIndex", tab);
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
  Check2 = new toolkit::PushCheckBox(QStringLiteral("X"), this);
  placeTwips(Check2, 7800, 120, 255, 255);
  setTab(Check2, 12);
  Check3 = new toolkit::PushCheckBox(QStringLiteral("_"), this);
  placeTwips(Check3, 8040, 120, 255, 255);
  setTab(Check3, 13);
  for (auto* button : {Check2, Check3}) {
    button->setStyleSheet(QStringLiteral(
        "QPushButton { background: black; color: white; border: 1px outset #808080; padding: 0; }"
        "QPushButton:checked { border-style: inset; }"));
  }
  setTabOrder();
}

void fmPellomar::createBrowser() {
  Label5 = new toolkit::Label(QStringLiteral("Brackwood's"), this, Background::Transparent);
  placeTwips(Label5, 720, 2760, 6135, 255);
  Label5->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Label5->setFont(sansFont(9.75));
  Label5->setStyleSheet(QStringLiteral("color: black;"));
  setTab(Label5, 26);
  Label6 = new toolkit::Label(QStringLiteral("Vantreo"), this, Background::Transparent);
  placeTwips(Label6, 840, 3000, 5895, 375);
  Label6->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Label6->setFont(sansFont(13.5));
  setTab(Label6, 27);
  Label8 = new toolkit::Label(
      QStringLiteral("More small programs from the makers of Vantreo on our web site."), this,
      Background::Transparent);
  placeTwips(Label8, 1200, 3480, 6015, 255);
  setTab(Label8, 29);

  Drive1 = new toolkit::DriveList(services_.drives, this);
  placeTwips(Drive1, 3840, 240, 3255, 315);
  setTab(Drive1, 0);
  Dir1 = new toolkit::DirList(this);
  placeTwips(Dir1, 3840, 600, 1695, 2115);
  setTab(Dir1, 7);
  File1 = new toolkit::FileList(this);
  placeTwips(File1, 5640, 600, 1575, 2040);
  setTab(File1, 8);
  TreeView1 = new toolkit::TreeView(this);
  placeTwips(TreeView1, 360, 240, 2295, 2415);
  setTab(TreeView1, 9);
  cmdGet = new toolkit::CommandButton(QStringLiteral("--->Get--->"), this);
  placeTwips(cmdGet, 2760, 1200, 975, 375);
  setTab(cmdGet, 10);
  cmdPut = new toolkit::CommandButton(QStringLiteral("<---Put<---"), this);
  placeTwips(cmdPut, 2760, 1680, 975, 375);
  setTab(cmdPut, 11);
  optBin = new toolkit::OptionButton(QStringLiteral("Binary"), this);
  placeTwips(optBin, 3120, 3840, 855, 255);
  setTab(optBin, 14);
  optAscii = new toolkit::OptionButton(QStringLiteral("Ascii"), this);
  placeTwips(optAscii, 2160, 3840, 855, 255);
  setTab(optAscii, 15);
  optBin->hide();
  optAscii->hide();
}

void fmPellomar::createLoginPanel() {
  Picture1 = new toolkit::PictureBox(this, Border::None);
  placeTwips(Picture1, 0, 0, 8535, 3735);
  Picture1->setPicture(background_);
  setTab(Picture1, 16);
  label4 = new toolkit::Label(QStringLiteral("Password:"), Picture1, Background::Transparent);
  placeTwips(label4, 1080, 1320, 855, 255);
  setTab(label4, 18);
  Label3 = new toolkit::Label(QStringLiteral("User Name:"), Picture1, Background::Transparent);
  placeTwips(Label3, 960, 840, 975, 255);
  setTab(Label3, 19);
  Label2 =
      new toolkit::Label(QStringLiteral("FTP Server Adress:"), Picture1, Background::Transparent);
  placeTwips(Label2, 480, 360, 1575, 255);
  setTab(Label2, 20);
  Label7 = new toolkit::Label(QStringLiteral("Save User Name, Password, and FTP Server"), Picture1,
                              Background::Transparent);
  placeTwips(Label7, 3120, 2160, 3255, 255);
  setTab(Label7, 28);

  chkPassive = new toolkit::CheckBox(Picture1);
  chkPassive->setText(QStringLiteral("Passive FTP syntax"));
  placeTwips(chkPassive, 7320, 3360, 255, 195);
  setTab(chkPassive, 17);
  chkPassive->hide();
  cmdDisconnect = new toolkit::CommandButton(QStringLiteral("Disconnect"), Picture1);
  placeTwips(cmdDisconnect, 4320, 2880, 2175, 495);
  setTab(cmdDisconnect, 6);
  cmdConnect = new toolkit::CommandButton(QStringLiteral("Connect"), Picture1);
  placeTwips(cmdConnect, 1080, 2880, 2175, 495);
  setTab(cmdConnect, 5);
  txtPassword = new toolkit::TextBox(Picture1);
  placeTwips(txtPassword, 1920, 1320, 5055, 375);
  txtPassword->setPasswordChar(QLatin1Char('*'));
  setTab(txtPassword, 3);
  txtUser = new toolkit::TextBox(Picture1);
  placeTwips(txtUser, 1920, 840, 5055, 375);
  setTab(txtUser, 2);
  txtServer = new toolkit::TextBox(Picture1);
  placeTwips(txtServer, 1920, 360, 5055, 375);
  setTab(txtServer, 1);
  Check1 = new toolkit::CheckBox(Picture1);
  placeTwips(Check1, 2880, 2160, 255, 255);
  Check1->setAutoFillBackground(true);
  QPalette palette = Check1->palette();
  palette.setColor(QPalette::Window, QColor(128, 128, 255));
  Check1->setPalette(palette);
  setTab(Check1, 4);
}

void fmPellomar::createSessionPanel() {
  Picture2 = new toolkit::PictureBox(this, Border::Single);
  placeTwips(Picture2, 0, 7320, 8415, 855);
  Picture2->setPicture(background_);
  setTab(Picture2, 21);
  Picture2->hide();
  Line1 = new toolkit::Line(Picture2, 0, 600, 8280, 600);
  Label1 = new toolkit::Label(QStringLiteral("TIS Compatible Proxy (No CERN):"), Picture2,
                              Background::Opaque);
  placeTwips(Label1, 4200, 120, 2535, 255);
  setTab(Label1, 25);
  cmdClosehOpen = new toolkit::CommandButton(QStringLiteral("Close Internet Session"), Picture2);
  placeTwips(cmdClosehOpen, 2040, 0, 1935, 495);
  setTab(cmdClosehOpen, 22);
  txtProxy = new toolkit::TextBox(Picture2);
  placeTwips(txtProxy, 6960, 0, 1095, 435);
  setTab(txtProxy, 23);
  cmdInternetOpen = new toolkit::CommandButton(QStringLiteral("Start Internet Session"), Picture2);
  placeTwips(cmdInternetOpen, 0, 0, 1935, 495);
  setTab(cmdInternetOpen, 24);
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
