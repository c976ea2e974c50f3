// The progress dialog on its own: it shows itself though no progress comes, and neither the
// total reached nor any way of cancelling takes it down while the call runs.
#include "progress/progress_dialog.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "platform/text/shown_text.h"

namespace {

using progress::Measure;
using progress::ProgressDialog;

TEST(ProgressDialog, ShowsItselfWithoutProgressAndBusyUntilATotalIsKnown) {
  inet::CallMonitor monitor;
  ProgressDialog dialog(nullptr, "Connecting to srv", Measure::Bytes, monitor, 1);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isVisible(); }));
  EXPECT_EQ(dialog.labelText(), "Connecting to srv");
  EXPECT_EQ(dialog.maximum(), 0) << "busy";
  monitor.bytesTotal = 2048;
  monitor.bytesDone = 2048;
  dialog.refresh();
  EXPECT_EQ(dialog.value(), dialog.maximum());
  EXPECT_GT(dialog.maximum(), 0);
  EXPECT_TRUE(dialog.isVisible()) << "the total reached does not end the call";
  const QString size = sizeText(2048);
  EXPECT_TRUE(dialog.detail().startsWith(size + " of " + size)) << dialog.detail().toStdString();
  EXPECT_EQ(dialog.labelText(), "Connecting to srv\n" + dialog.detail());
}

// While a dropped transfer waits for its next attempt, that is what the dialog says; once the
// attempt runs, its bytes show again.
TEST(ProgressDialog, SaysWhichRetryOfADroppedTransferIsUnderWay) {
  inet::CallMonitor monitor;
  ProgressDialog dialog(nullptr, "Downloading big.bin", Measure::Bytes, monitor, 0);
  monitor.bytesDone = 2048;
  for (const int retry : {1, 2, 3}) {
    monitor.retry = retry;
    dialog.refresh();
    EXPECT_EQ(dialog.detail(), QStringLiteral("Connection lost, retrying (%1 of 3)").arg(retry));
  }
  monitor.retry = 0;
  dialog.refresh();
  EXPECT_TRUE(dialog.detail().startsWith(sizeText(2048))) << dialog.detail().toStdString();
}

// A resumed transfer: the bytes it found kept were not moved in the time taken, so neither the
// rate nor the time left counts them; not even once the library has cleared the mark at the end.
TEST(ProgressDialog, RateAndTimeLeftCountOnlyTheBytesMovedAfterAResume) {
  inet::CallMonitor monitor;
  ProgressDialog dialog(nullptr, "Downloading big.bin", Measure::Bytes, monitor, 0);
  monitor.bytesTotal = 11'000'000;
  monitor.bytesBefore = 10'000'000;
  monitor.bytesDone = 10'000'000;
  dialog.refresh();
  QTest::qWait(1000);
  monitor.bytesDone = 10'100'000;  // 100,000 bytes moved in a second or a little more
  const QRegularExpression leftText(QStringLiteral(", (\\d+) s left$"));
  for (const bool cleared : {false, true}) {
    SCOPED_TRACE(cleared ? "mark cleared" : "mark set");
    if (cleared) monitor.bytesBefore = 0;
    dialog.refresh();
    const QRegularExpressionMatch left = leftText.match(dialog.detail());
    ASSERT_TRUE(left.hasMatch()) << dialog.detail().toStdString();
    // 900,000 bytes to go at 100,000 a second at most: 9 s or more; counting the kept bytes
    // as moved would say 0 s.
    EXPECT_GE(left.captured(1).toInt(), 9) << dialog.detail().toStdString();
    EXPECT_LT(left.captured(1).toInt(), 60) << dialog.detail().toStdString();
  }
}

// Each way of cancelling; the dialog stays up, saying so, until the call has ended.
TEST(ProgressDialog, CancelByButtonEscapeOrCloseCancelsTheCallAndStaysUp) {
  const std::vector<std::pair<const char*, std::function<void(ProgressDialog&)>>> ways = {
      {"button", [](ProgressDialog& dialog) { dialog.findChild<QPushButton*>()->click(); }},
      {"Escape", [](ProgressDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }},
      {"close", [](ProgressDialog& dialog) { dialog.close(); }},
  };
  for (const auto& [way, cancel] : ways) {
    SCOPED_TRACE(way);
    inet::CallMonitor monitor;
    ProgressDialog dialog(nullptr, "Reading /", Measure::Entries, monitor, 0);
    dialog.show();
    cancel(dialog);
    EXPECT_TRUE(monitor.cancelled);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.detail(), "Cancelling...");
    EXPECT_EQ(dialog.labelText(), "Reading /\nCancelling...");
  }
}

// Sizes in powers of 1024 under their own names, across each unit's edges; time left never says
// "0 s" while any byte is still to come.
TEST(ProgressDialog, SizesReadInIecUnitsAndTimeLeftRoundsUp) {
  const std::vector<std::pair<qint64, QString>> sizes = {
      {0, "0 bytes"},
      {1023, "1023 bytes"},
      {1024, "1.0 KiB"},
      {(1 << 20) - (1 << 10) * 52 / 10, "1018.8 KiB"},
      {1 << 20, "1.0 MiB"},
      {300'000'000, "286.1 MiB"},
      {qint64{1} << 30, "1.0 GiB"},
  };
  const QLocale c(QLocale::C);
  const QLocale before;
  QLocale::setDefault(c);
  for (const auto& [size, text] : sizes) EXPECT_EQ(sizeText(size), text) << size;
  QLocale::setDefault(before);
  const struct {
    qint64 remaining;
    double rate;
    const char* text;
  } times[] = {
      {0, 100, ", 0 s left"},
      {1, 1e9, ", 1 s left"},
      {100, 100, ", 1 s left"},
      {101, 100, ", 2 s left"},
      {5950, 100, ", 1 min 0 s left"},
      {6001, 100, ", 1 min 1 s left"},
      {360000, 100, ", 1 h 0 min left"},
  };
  for (const auto& t : times) {
    EXPECT_EQ(progress::timeLeftText(t.remaining, t.rate), t.text)
        << t.remaining << " at " << t.rate;
  }
}

}  // namespace
