// The session spine: the control rules, opening and closing the session, and the error dialog.
#include <gtest/gtest.h>

#include <QTest>

#include "support/fake_wininet.h"
#include "support/window_harness.h"

using toolkit::MsgAnswer;
using toolkit::MsgButtons;

namespace {

// Runs the main window against a scripted FTP library and checks which controls each session state
// enables, which library calls are made and what the error boxes say. A table row brings a started
// window into a state through `reach`, and sessionControls turns that state into a vector to
// compare with the expected one. Library errors, replies and box answers must be set before the
// action that uses them. The error tests derive their expectations from one flag, whether the
// answer closes the session. The last test counts keep-alives in real time at a short interval.
struct Row {
  const char* name;
  std::function<void(WindowHarness&)> reach;
  // Enabled state of txtServer, txtUser, txtPassword, cmdConnect, cmdDisconnect, chkPassive,
  // cmdClosehOpen, cmdInternetOpen, txtProxy, optBin, optAscii, cmdGet, cmdPut.
  std::vector<bool> enabled;
};

// The thirteen positions here must match the order noted at Row::enabled and used by the constants
// and literal vectors below. Moving one entry silently changes what every table means.
std::vector<bool> sessionControls(fmPellomar& w) {
  return {w.txtServer->isEnabled(),     w.txtUser->isEnabled(),         w.txtPassword->isEnabled(),
          w.cmdConnect->isEnabled(),    w.cmdDisconnect->isEnabled(),   w.chkPassive->isEnabled(),
          w.cmdClosehOpen->isEnabled(), w.cmdInternetOpen->isEnabled(), w.txtProxy->isEnabled(),
          w.optBin->isEnabled(),        w.optAscii->isEnabled(),        w.cmdGet->isEnabled(),
          w.cmdPut->isEnabled()};
}

// Without a session only cmdInternetOpen and txtProxy are enabled, so a proxy can be entered only
// before the session opens.
const std::vector<bool> kNoSession = {0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0};
const std::vector<bool> kSessionOpen = {1, 1, 1, 1, 0, 1, 1, 0, 0, 1, 1, 0, 0};
// Four positions differ from kSessionOpen: cmdConnect goes off, while cmdDisconnect, cmdGet and
// cmdPut come on. The login fields stay editable during a connection.
const std::vector<bool> kConnected = {1, 1, 1, 0, 1, 1, 1, 0, 0, 1, 1, 1, 1};

class RuleTable : public testing::TestWithParam<Row> {};

TEST_P(RuleTable, ShowsTheRowOfTheState) {
  FakeWinInet library;
  library.listings["/"].entries = {{"a.txt"}};
  WindowHarness harness(library);
  // start() already opens the session, which is why the SessionOpen row has nothing to do in
  // `reach`.
  harness.start();
  GetParam().reach(harness);
  EXPECT_EQ(sessionControls(harness.window()), GetParam().enabled);
  // The lists, the tree and the window's own buttons are never governed by the rules.
  for (QWidget* always : std::initializer_list<QWidget*>{
           harness->TreeView1, harness->Drive1, harness->Dir1, harness->File1, harness->Check1,
           harness->Check2, harness->Check3})
    EXPECT_TRUE(always->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RuleTable,
    testing::Values(
        Row{"NoSession", [](WindowHarness& h) { h->cmdClosehOpen_Click(); }, kNoSession},
        Row{"SessionOpen", [](WindowHarness&) {}, kSessionOpen},
        Row{"Connected", [](WindowHarness& h) { h.connect("srv", "u", "p"); }, kConnected},
        // Transfers over SFTP are binary: Ascii can't be chosen there.
        Row{"ConnectedOverSftp",
            [](WindowHarness& h) { h.connect("sftp://srv", "u", "p"); },
            {1, 1, 1, 0, 1, 1, 1, 0, 0, 1, 0, 1, 1}},
        Row{"DisconnectedFromSftp",
            [](WindowHarness& h) {
              // Going through SFTP first shows that optAscii, disabled during that connection, is
              // enabled again by the disconnect.
              h.connect("sftp://srv", "u", "p");
              h->cmdDisconnect_Click();
            },
            kSessionOpen},
        Row{"DisconnectedAgain",
            [](WindowHarness& h) {
              h.connect("srv", "u", "p");
              h->cmdDisconnect_Click();
            },
            kSessionOpen},
        Row{"ReopenedAfterClose",
            [](WindowHarness& h) {
              h->cmdClosehOpen_Click();
              h->cmdInternetOpen_Click();
            },
            kSessionOpen}),
    [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// The parameter is the answer to the error box. Both answers must end alike, since a failed
// opening leaves no handle that Yes could close.
class FailedOpening : public testing::TestWithParam<MsgAnswer> {};

TEST_P(FailedOpening, LeavesNoHandleAndConnectEnabled) {
  FakeWinInet library;
  // start() makes the first attempt to open the session, so both the error and the box's answer
  // have to be in place before it.
  library.openError = inet::ERROR_INTERNET_INTERNAL_ERROR;
  WindowHarness harness(library);
  harness.boxes.answer({GetParam()});
  harness.start();
  EXPECT_EQ(harness->hOpen, 0u);
  // The handle is zero, yet the controls are those of an open session: Connect has to stay enabled
  // because it is the way to try again.
  EXPECT_EQ(sessionControls(harness.window()), kSessionOpen);
  EXPECT_EQ(harness.boxes.texts(), QStringList{"InternetOpen Err: 12004\r\nThe FTP library failed "
                                               "inside.\r\nClose Connection and Session?"});
  EXPECT_EQ(library.callCount("InternetCloseHandle"), 0);
  // Connect first tries to open the session again; while that fails, the panel stays.
  harness.boxes.clear();
  harness->txtServer->setText("srv");
  harness->cmdConnect->click();
  // One call comes from start() and one from this click. As the second fails too, the click stops
  // before InternetConnectA.
  EXPECT_EQ(library.callCount("InternetOpenA"), 2);
  EXPECT_EQ(library.callCount("InternetConnectA"), 0);
  EXPECT_EQ(harness.boxes.texts(), QStringList{"InternetOpen Err: 12004\r\nThe FTP library failed "
                                               "inside.\r\nClose Connection and Session?"});
  EXPECT_TRUE(harness->Picture1->isVisible());
  EXPECT_FALSE(harness->bConnected);
  // Once it opens, the same click connects.
  library.openError = 0;
  harness->cmdConnect->click();
  EXPECT_TRUE(harness->bConnected);
}

INSTANTIATE_TEST_SUITE_P(BothAnswers, FailedOpening,
                         testing::Values(MsgAnswer::Yes, MsgAnswer::No));

TEST(StartUp, OpensADirectSessionWithBinaryAndPassive) {
  FakeWinInet library;
  WindowHarness harness(library);
  harness.start();
  EXPECT_NE(harness->hOpen, 0u);
  // The fake logs the call's name, a number and the proxy text, so the blank at the end is
  // followed by an empty proxy.
  EXPECT_EQ(library.calls.front(), "InternetOpenA 1 ");
  EXPECT_EQ(harness->dwTransferType, inet::FTP_TRANSFER_TYPE_BINARY);
  EXPECT_EQ(harness->chkPassive->value(), 1);
  EXPECT_TRUE(harness->Picture1->isVisible());
  EXPECT_TRUE(harness.boxes.shown.empty());
}

TEST(StartUp, AProxyTextOpensThroughTheProxy) {
  FakeWinInet library;
  WindowHarness harness(library);
  harness.start();
  // The session from start() has to be closed first, because txtProxy and cmdInternetOpen are
  // enabled only without one.
  harness->cmdClosehOpen_Click();
  harness->txtProxy->setText("proxy.example:8080");
  harness->cmdInternetOpen_Click();
  // The log's last entry is checked because its first one is the direct opening made by start().
  EXPECT_EQ(library.calls.back(), "InternetOpenA 3 proxy.example:8080");
}

TEST(TransferType, AsciiThenBinary) {
  FakeWinInet library;
  WindowHarness harness(library);
  harness.start();
  // Binary is the value at start-up, so Ascii has to come first; choosing Binary straight away
  // would not prove that the option changes anything.
  harness->optAscii->setValue(true);
  EXPECT_EQ(harness->dwTransferType, inet::FTP_TRANSFER_TYPE_ASCII);
  harness->optBin->setValue(true);
  EXPECT_EQ(harness->dwTransferType, inet::FTP_TRANSFER_TYPE_BINARY);
}

// The login fields keep what was typed: they are what Connect tries again and what "X" saves.
TEST(CloseInternetSession, WithBothHandlesZeroMakesNoCloseCallAndStillResets) {
  FakeWinInet library;
  // The failing open is what leaves hOpen at zero; nothing is connected either, so there is no
  // handle to close.
  library.openError = inet::ERROR_INTERNET_INTERNAL_ERROR;
  WindowHarness harness(library);
  harness.start();
  harness->txtServer->setText("srv");
  harness->txtUser->setText("u");
  harness->txtPassword->setText("p");
  harness->txtProxy->setText("x");
  // The lists and the tree node are filled by hand. Otherwise empty lists afterwards would not
  // show that the close clears them, nor a surviving node that it leaves the tree alone.
  harness->colNames = {"a"};
  harness->colAttrs = {16};
  harness->TreeView1->add({}, toolkit::Relationship::First, "srv", "srv", toolkit::NodeKind::Root);
  harness->CloseInternetSession();
  EXPECT_EQ(library.callCount("InternetCloseHandle"), 0);
  EXPECT_EQ(harness->txtServer->text(), "srv");
  EXPECT_EQ(harness->txtUser->text(), "u");
  EXPECT_EQ(harness->txtPassword->text(), "p");
  EXPECT_TRUE(harness->txtProxy->text().isEmpty());
  EXPECT_TRUE(harness->colNames.isEmpty());
  EXPECT_TRUE(harness->colAttrs.isEmpty());
  EXPECT_TRUE(harness->TreeView1->node("srv")) << "not connected: no node is removed";
  EXPECT_EQ(sessionControls(harness.window()), kNoSession);
}

// `closed` says whether the answer ends the connection; the handle, call count, panel and control
// checks all follow from it.
struct ErrorCase {
  const char* name;
  inet::DWORD code;
  const char* reply;  // the library's last response
  MsgAnswer answer;
  QStringList expectedBoxes;
  bool closed;
};

class ErrorOutDialog : public testing::TestWithParam<ErrorCase> {};

// Yes closes the connection and the session, then opens the session again with the login
// panel in front and the login as typed, so that Connect works again.
TEST_P(ErrorOutDialog, ShowsTheTextsAndStartsOverOnYes) {
  const ErrorCase& c = GetParam();
  FakeWinInet library;
  library.lastResponse = c.reply;
  library.listings["/"].entries = {{"a.txt"}};
  WindowHarness harness(library);
  harness.start();
  harness.connect("srv", "u", "p");
  // Start-up and connecting are over here, so the texts compared below come from ErrorOut alone.
  harness.boxes.clear();
  harness.boxes.answer({c.answer});
  // start() and connect() have already made calls, so the test compares differences instead of
  // totals.
  const int closesBefore = library.callCount("InternetCloseHandle");
  const int opensBefore = library.callCount("InternetOpenA");
  // After Yes hOpen is non-zero again, so only comparing it with the old handle shows that the
  // session was really replaced. After No it must be the same handle.
  const inet::HINTERNET session = harness->hOpen;
  harness->ErrorOut(c.code, "rcd");
  EXPECT_EQ(harness.boxes.texts(), c.expectedBoxes);
  EXPECT_EQ(harness.boxes.shown.back().buttons, MsgButtons::YesNo);
  EXPECT_EQ(harness->hConnect == 0, c.closed);
  EXPECT_NE(harness->hOpen, 0u);
  EXPECT_EQ(harness->hOpen == session, !c.closed);
  EXPECT_EQ(library.callCount("InternetOpenA") - opensBefore, c.closed ? 1 : 0);
  EXPECT_EQ(harness->bConnected, !c.closed);
  EXPECT_EQ(bool(harness->TreeView1->node("srv")), !c.closed);
  EXPECT_EQ(harness->txtServer->text(), "srv");
  EXPECT_EQ(harness->txtUser->text(), "u");
  EXPECT_EQ(harness->txtPassword->text(), "p");
  EXPECT_EQ(harness->Picture1->isVisible(), c.closed);
  // Yes closes two handles, the connection's and the session's; No closes none.
  EXPECT_EQ(library.callCount("InternetCloseHandle") - closesBefore, c.closed ? 2 : 0);
  EXPECT_EQ(sessionControls(harness.window()), c.closed ? kSessionOpen : kConnected);
}

const char* const kReply = "550 No such directory.\r\n550 Really.";
// Code 12003 puts the server's reply into a box of its own, shown first, so the question that
// follows has neither an explanation nor the reply.
const QString kQuestion12003 = "rcd Err: 12003\r\nClose Connection and Session?";
const QString kExtended = "rcd Extd Err: 0 550 No such directory.\r\n550 Really.";
// Other codes carry the server's last words, where there are any, into the question.
const QString kQuestion12030 =
    "rcd Err: 12030\r\nThe connection broke off before the work was done.\r\n550 No such "
    "directory.\r\n550 Really.\r\nClose Connection and Session?";

// An empty reply adds no line to the question: 12029 shows its explanation alone. 0xFFFFFFFF is
// printed as a signed 32-bit number, so it reads -1, and having no explanation it goes straight to
// the question.
INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorOutDialog,
    testing::Values(
        ErrorCase{"ExtendedYes", 12003, kReply, MsgAnswer::Yes, {kExtended, kQuestion12003}, true},
        ErrorCase{"ExtendedNo", 12003, kReply, MsgAnswer::No, {kExtended, kQuestion12003}, false},
        ErrorCase{"OtherWithReplyYes", 12030, kReply, MsgAnswer::Yes, {kQuestion12030}, true},
        ErrorCase{"OtherWithReplyNo", 12030, kReply, MsgAnswer::No, {kQuestion12030}, false},
        ErrorCase{"OtherWithoutReply",
                  12029,
                  "",
                  MsgAnswer::No,
                  {"rcd Err: 12029\r\nNothing answers at that address and port.\r\nClose "
                   "Connection and Session?"},
                  false},
        ErrorCase{"NegativeCode",
                  0xFFFFFFFF,
                  "",
                  MsgAnswer::No,
                  {"rcd Err: -1\r\nClose Connection and Session?"},
                  false}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

}  // namespace

// The keep-alive runs while logged in and stops with the connection: by Disconnect, and by the
// session's close after an error.
TEST(KeepAlive, RunsWhileConnectedAndStopsWithTheConnection) {
  // One library serves both passes, so the counter is set back to zero at the end of each;
  // otherwise the next pass would fail its check before the login.
  FakeWinInet library;
  library.listings["/"].entries = {{"a.txt"}};
  const std::function<void(WindowHarness&)> ends[] = {
      [](WindowHarness& h) { h->cmdDisconnect_Click(); },
      [](WindowHarness& h) { h->CloseInternetSession(); },
  };
  for (const auto& end : ends) {
    // The last argument sets the keep-alive interval to 20 ms, so the 100 ms wait before the login
    // covers about five intervals in which nothing may be sent.
    WindowHarness harness(library, {}, nullptr, std::nullopt, std::chrono::milliseconds(20));
    harness.start();
    QTest::qWait(100);
    EXPECT_EQ(library.keepAlives.load(), 0) << "not logged in";
    harness.connect("srv", "u", "p");
    ASSERT_TRUE(harness->bConnected);
    // Waiting for three shows that the keep-alive repeats and is not sent just once after the
    // login.
    EXPECT_TRUE(QTest::qWaitFor([&] { return library.keepAlives >= 3; }));
    EXPECT_EQ(library.keptAlive.load(), harness->hConnect);
    end(harness);
    QTest::qWait(100);  // a NOOP under way when it ended may still end
    const int sent = library.keepAlives.load();
    // The count is taken after the grace period and must hold for 200 ms, about ten intervals; a
    // timer still running would raise it.
    QTest::qWait(200);
    EXPECT_EQ(library.keepAlives.load(), sent);
    library.keepAlives = 0;
  }
}
