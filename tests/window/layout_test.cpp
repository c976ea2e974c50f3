// The window's layout: every control of the layout table on its container at its place, in an
// order the keyboard follows, inside what holds it and clear of its neighbours.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QStyle>
#include <algorithm>
#include <set>

#include "platform/toolkit/twips.h"
#include "support/fake_wininet.h"
#include "support/window_harness.h"
#include "window/layout_table.h"

namespace {

using layout::Container;
using toolkit::twipsToPixels;

// What the table does not hold: which member a row names, whether the control shows at start
// (on its container) and its caption.
struct Member {
  const char* name;
  QWidget* (*control)(fmPellomar&);
  bool visibleAtStart;
  const char* caption;  // null: not compared
};

#define CONTROL(name) #name, [](fmPellomar & w) -> QWidget* { return w.name; }

const std::vector<Member>& members() {
  static const std::vector<Member> rows = {
      {CONTROL(Check3), true, "_"},
      {CONTROL(Check2), true, "X"},
      {CONTROL(Picture2), false, ""},
      {CONTROL(cmdInternetOpen), true, "Start Internet Session"},
      {CONTROL(txtProxy), true, ""},
      {CONTROL(cmdClosehOpen), true, "Close Internet Session"},
      {CONTROL(Label1), true, "TIS Compatible Proxy (No CERN):"},
      {CONTROL(Picture1), true, ""},
      {CONTROL(Check1), true, ""},
      {CONTROL(txtServer), true, ""},
      {CONTROL(txtUser), true, ""},
      {CONTROL(txtPassword), true, ""},
      {CONTROL(cmdConnect), true, "Connect"},
      {CONTROL(cmdDisconnect), true, "Disconnect"},
      {CONTROL(chkPassive), false, "Passive FTP syntax"},
      {CONTROL(Label7), true, "Save User Name, Password, and FTP Server"},
      {CONTROL(Label2), true, "FTP Server Adress:"},
      {CONTROL(Label3), true, "User Name:"},
      {CONTROL(label4), true, "Password:"},
      {CONTROL(optAscii), false, "Ascii"},
      {CONTROL(optBin), false, "Binary"},
      {CONTROL(cmdPut), true, "<---Put<---"},
      {CONTROL(cmdGet), true, "--->Get--->"},
      {CONTROL(TreeView1), true, ""},
      {CONTROL(File1), true, ""},
      {CONTROL(Dir1), true, ""},
      {CONTROL(Drive1), true, ""},
      {CONTROL(Label8), true, nullptr},
      {CONTROL(Label6), true, "Vantreo"},
      {CONTROL(Label5), true, "Brackwood's"},
  };
  return rows;
}

QString caption(QWidget* control) {
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
  if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
  return {};
}

QRect pixels(const layout::Place& place) {
  return QRect(twipsToPixels(place.left), twipsToPixels(place.top), twipsToPixels(place.width),
               twipsToPixels(place.height));
}

// What a control covers that must stay clear: a label's text, any other control whole.
QRect covered(QWidget* control) {
  auto* label = qobject_cast<QLabel*>(control);
  if (!label) return control->geometry();
  const QSize text = label->fontMetrics().size(0, label->text());
  return QStyle::alignedRect(label->layoutDirection(), label->alignment(), text, label->geometry());
}

class Layout : public testing::Test {
 protected:
  void SetUp() override { harness.start(); }
  QWidget* container(Container on) {
    switch (on) {
      case Container::LoginPanel:
        return harness->Picture1;
      case Container::SessionPanel:
        return harness->Picture2;
      case Container::Window:
        break;
    }
    return &harness.window();
  }
  QWidget* control(const layout::Place& place) {
    const auto member = std::find_if(members().begin(), members().end(),
                                     [&](const Member& m) { return place.control == m.name; });
    return member == members().end() ? nullptr : member->control(harness.window());
  }
  bool isPanel(QWidget* control) {
    return control == harness->Picture1 || control == harness->Picture2;
  }
  // The table's controls in their tab order.
  std::vector<layout::Place> byTab() const {
    std::vector<layout::Place> rows(layout::places().begin(), layout::places().end());
    std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.tab < b.tab; });
    return rows;
  }
  FakeWinInet library;
  WindowHarness harness{library};
};

TEST_F(Layout, EveryControlSitsOnItsContainerAtItsPlaceInTheTable) {
  ASSERT_EQ(layout::places().size(), members().size());
  for (const Member& member : members()) {
    SCOPED_TRACE(member.name);
    const auto row = std::find_if(layout::places().begin(), layout::places().end(),
                                  [&](const layout::Place& p) { return p.control == member.name; });
    ASSERT_NE(row, layout::places().end()) << "the table names every control";
    QWidget* control = member.control(harness.window());
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->parentWidget(), container(row->container));
    EXPECT_EQ(control->geometry(), pixels(*row));
    EXPECT_EQ(control->property("tabIndex").toInt(), row->tab);
    EXPECT_EQ(control->isVisibleTo(container(row->container)), member.visibleAtStart);
    if (member.caption) {
      EXPECT_EQ(caption(control), QString::fromUtf8(member.caption));
    }
  }
}

TEST_F(Layout, TabPlacesAreEachUsedOnceAndTheKeyboardFollowsThem) {
  std::vector<int> tabs;
  for (const layout::Place& row : byTab()) tabs.push_back(row.tab);
  for (size_t i = 0; i < tabs.size(); ++i) EXPECT_EQ(tabs[i], int(i)) << "tab places 0 to N-1";

  std::vector<QWidget*> expected;
  for (const layout::Place& row : byTab()) {
    QWidget* control = this->control(row);
    ASSERT_NE(control, nullptr) << row.control;
    if (control->focusPolicy() != Qt::NoFocus) expected.push_back(control);
  }
  ASSERT_GT(expected.size(), 10u);
  std::vector<QWidget*> followed;
  const std::set<QWidget*> placed(expected.begin(), expected.end());
  QWidget* at = expected.front();
  do {
    if (placed.count(at)) followed.push_back(at);
    at = at->nextInFocusChain();
  } while (at != expected.front() && followed.size() <= expected.size());
  EXPECT_EQ(followed, expected);
}

// The login panel is wider than the window on the form; what the window cuts off of it is
// bare background. The controls on it must all be where they can be seen. The session panel
// is never shown: its controls need only lie on it.
TEST_F(Layout, EveryShownControlLiesInsideWhatCanBeSeenOfItsContainer) {
  for (const layout::Place& row : layout::places()) {
    SCOPED_TRACE(row.control);
    QWidget* control = this->control(row);
    ASSERT_NE(control, nullptr);
    QWidget* on = container(row.container);
    if (!control->isVisibleTo(on) || isPanel(control)) continue;
    QRect seen = on->rect();
    if (on != &harness.window() && on->isVisibleTo(&harness.window())) {
      seen &= harness.window().rect().translated(-on->pos());
    }
    EXPECT_TRUE(seen.contains(control->geometry()))
        << control->geometry().x() << "," << control->geometry().y() << " "
        << control->geometry().width() << "x" << control->geometry().height();
  }
}

// Neighbours on the form may share the pixel of their common edge; beyond that no control
// lies over another, and no caption runs under a neighbour. The panels cover the window's
// controls on purpose: the login panel hides the browser until a connection is made.
TEST_F(Layout, NoShownControlLiesOverAnotherOrOverACaption) {
  std::vector<QWidget*> shown;
  for (const layout::Place& row : layout::places()) {
    QWidget* control = this->control(row);
    ASSERT_NE(control, nullptr) << row.control;
    if (control->isVisibleTo(container(row.container)) && !isPanel(control)) {
      shown.push_back(control);
    }
  }
  for (size_t a = 0; a < shown.size(); ++a) {
    for (size_t b = a + 1; b < shown.size(); ++b) {
      if (shown[a]->parentWidget() != shown[b]->parentWidget()) continue;
      const QRect both = covered(shown[a]) & covered(shown[b]);
      EXPECT_TRUE(both.isEmpty() || both.width() <= 1 || both.height() <= 1)
          << caption(shown[a]).toStdString() << " / " << caption(shown[b]).toStdString() << " @"
          << shown[a]->geometry().x() << "," << shown[a]->geometry().y() << " and "
          << shown[b]->geometry().x() << "," << shown[b]->geometry().y();
    }
  }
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
