// The window's layout: every control's container, place, visibility, caption and tab place.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <set>

#include "support/fake_wininet.h"
#include "support/window_harness.h"

namespace {

enum class On { Window, Login, Session };

struct Placed {
  const char* name;
  QWidget* (*control)(fmPellomar&);
  On on;
  int left, top, width, height;  // twips
  int tab;
  bool visibleAtStart;  // on its container
  const char* caption;
};

#define CONTROL(name) #name, [](fmPellomar & w) -> QWidget* { return w.name; }

const std::vector<Placed>& table() {
  static const std::vector<Placed> rows = {
      {CONTROL(Check3), On::Window, 8040, 120, 255, 255, 13, true, "_"},
      {CONTROL(Check2), On::Window, 7800, 120, 255, 255, 12, true, "X"},
      {CONTROL(Picture2), On::Window, 0, 7320, 8415, 855, 21, false, ""},
      {CONTROL(cmdInternetOpen), On::Session, 0, 0, 1935, 495, 24, true, "Start Internet Session"},
      {CONTROL(txtProxy), On::Session, 6960, 0, 1095, 435, 23, true, ""},
      {CONTROL(cmdClosehOpen), On::Session, 2040, 0, 1935, 495, 22, true, "Close Internet Session"},
      {CONTROL(Label1), On::Session, 4200, 120, 2535, 255, 25, true,
       "TIS Compatible Proxy (No CERN):"},
      {CONTROL(Picture1), On::Window, 0, 0, 8535, 3735, 16, true, ""},
      {CONTROL(Check1), On::Login, 2880, 2160, 255, 255, 4, true, ""},
      {CONTROL(txtServer), On::Login, 1920, 360, 5055, 375, 1, true, ""},
      {CONTROL(txtUser), On::Login, 1920, 840, 5055, 375, 2, true, ""},
      {CONTROL(txtPassword), On::Login, 1920, 1320, 5055, 375, 3, true, ""},
      {CONTROL(cmdConnect), On::Login, 1080, 2880, 2175, 495, 5, true, "Connect"},
      {CONTROL(cmdDisconnect), On::Login, 4320, 2880, 2175, 495, 6, true, "Disconnect"},
      {CONTROL(chkPassive), On::Login, 7320, 3360, 255, 195, 17, false, "Passive FTP syntax"},
      {CONTROL(Label7), On::Login, 3120, 2160, 3255, 255, 28, true,
       "Save User Name, Password, and FTP Server"},
      {CONTROL(Label2), On::Login, 480, 360, 1575, 255, 20, true, "FTP Server Adress:"},
      {CONTROL(Label3), On::Login, 960, 840, 975, 255, 19, true, "User Name:"},
      {CONTROL(label4), On::Login, 1080, 1320, 855, 255, 18, true, "Password:"},
      {CONTROL(optAscii), On::Window, 2160, 3840, 855, 255, 15, false, "Ascii"},
      {CONTROL(optBin), On::Window, 3120, 3840, 855, 255, 14, false, "Binary"},
      {CONTROL(cmdPut), On::Window, 2760, 1680, 975, 375, 11, true, "<---Put<---"},
      {CONTROL(cmdGet), On::Window, 2760, 1200, 975, 375, 10, true, "--->Get--->"},
      {CONTROL(TreeView1), On::Window, 360, 240, 2295, 2415, 9, true, ""},
      {CONTROL(File1), On::Window, 5640, 600, 1575, 2040, 8, true, ""},
      {CONTROL(Dir1), On::Window, 3840, 600, 1695, 2115, 7, true, ""},
      {CONTROL(Drive1), On::Window, 3840, 240, 3255, 315, 0, true, ""},
      {CONTROL(Label8), On::Window, 1200, 3480, 6015, 255, 29, true, nullptr},
      {CONTROL(Label6), On::Window, 840, 3000, 5895, 375, 27, true, "Vantreo"},
      {CONTROL(Label5), On::Window, 720, 2760, 6135, 255, 26, true, "Brackwood's"},
  };
  return rows;
}

QString caption(QWidget* control) {
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
  if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
  return {};
}

class Layout : public testing::Test {
 protected:
  void SetUp() override { harness.start(); }
  QWidget* container(On on) {
    switch (on) {
      case On::Login:
        return harness->Picture1;
      case On::Session:
        return harness->Picture2;
      case On::Window:
        break;
    }
    return &harness.window();
  }
  FakeWinInet library;
  WindowHarness harness{library};
};

TEST_F(Layout, EveryControlSitsWhereTheTableSays) {
  std::set<int> tabs;
  for (const Placed& row : table()) {
    SCOPED_TRACE(row.name);
    QWidget* control = row.control(harness.window());
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->parentWidget(), container(row.on));
    EXPECT_EQ(control->geometry(),
              QRect(row.left / 15, row.top / 15, row.width / 15, row.height / 15));
    EXPECT_EQ(control->property("tabIndex").toInt(), row.tab);
    EXPECT_EQ(control->isVisibleTo(container(row.on)), row.visibleAtStart);
    if (row.caption) {
      EXPECT_EQ(caption(control), QString::fromUtf8(row.caption));
    }
    tabs.insert(row.tab);
  }
  EXPECT_EQ(tabs.size(), 30u) << "tab places 0 to 29 are each used once";
  EXPECT_EQ(*tabs.rbegin(), 29);
}

TEST_F(Layout, TheWindowIsBorderlessFixedAndTitled) {
  fmPellomar& window = harness.window();
  EXPECT_EQ(window.size(), QSize(558, 250));
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
  EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(window.windowTitle(), "Vantreo");
  EXPECT_FALSE(window.windowIcon().isNull());
  EXPECT_EQ(harness->txtPassword->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(harness->txtPassword->testAttribute(Qt::WA_InputMethodEnabled));
  EXPECT_FALSE(harness->Label8->text().isEmpty());
}

TEST_F(Layout, AtStartOnlyTheLoginPanelAndTheTwoButtonsAreInView) {
  fmPellomar& window = harness.window();
  QWidget* atTreeCentre = window.childAt(harness->TreeView1->geometry().center());
  EXPECT_TRUE(atTreeCentre == harness->Picture1 || harness->Picture1->isAncestorOf(atTreeCentre));
  EXPECT_EQ(window.childAt(harness->Check2->geometry().center()), harness->Check2);
  EXPECT_EQ(window.childAt(harness->Check3->geometry().center()), harness->Check3);
  // The one-pixel strip along the bottom is the window's own.
  EXPECT_EQ(window.childAt(QPoint(10, 249)), nullptr);
}

TEST_F(Layout, TabMovesThroughTheLoginFieldsInOrder) {
  harness->txtServer->setFocus();
  EXPECT_EQ(harness->txtServer->nextInFocusChain(), harness->txtUser);
  EXPECT_EQ(harness->txtUser->nextInFocusChain(), harness->txtPassword);
  EXPECT_EQ(harness->txtPassword->nextInFocusChain(), harness->Check1);
  EXPECT_EQ(harness->Check1->nextInFocusChain(), harness->cmdConnect);
}

}  // namespace

namespace {

// A picture box is opaque like the panels it stands for: nothing under it shows through, not
// even where its picture does not reach.
TEST(PictureBox, HidesWhatLiesUnderItAndFillsBeyondItsPicture) {
  QWidget window;
  window.resize(40, 20);
  auto* under = new QWidget(&window);
  under->setGeometry(0, 0, 40, 20);
  under->setAutoFillBackground(true);
  QPalette red = under->palette();
  red.setColor(QPalette::Window, Qt::red);
  under->setPalette(red);
  auto* panel = new toolkit::PictureBox(&window, toolkit::Border::None);
  panel->setGeometry(0, 0, 40, 20);
  QPixmap picture(20, 20);
  picture.fill(Qt::blue);
  panel->setPicture(picture);
  QPalette ground = panel->palette();
  ground.setColor(QPalette::Window, Qt::green);
  panel->setPalette(ground);
  window.show();
  const QImage shown = window.grab().toImage();
  EXPECT_EQ(shown.pixelColor(5, 10), QColor(Qt::blue));
  EXPECT_EQ(shown.pixelColor(35, 10), QColor(Qt::green));
}

}  // namespace
