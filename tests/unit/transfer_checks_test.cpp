// Unit tests of the checks before a Get or a Put, against real files in a temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "transfer/checks.h"

namespace {

using toolkit::MsgAnswer;
using toolkit::MsgButtons;

// The real checks, with the message box answering `answer` and recording what it was shown.
class TransferChecksTest : public testing::Test {
 protected:
  // Each call builds a new object, but its message box reads answer_ and fills shown_ through
  // this, so a test may change the answer or clear the record between two calls.
  transfer::Checks checks() {
    return transfer::Checks([this](const QString& text, MsgButtons buttons) {
      shown_.push_back({text, buttons});
      // A box with only an Ok button can't be answered otherwise, so answer_ counts for yes-or-no
      // questions alone.
      return buttons == MsgButtons::YesNo ? answer_ : MsgAnswer::Ok;
    });
  }
  void writeLocalFile(const QString& name) {
    QFile file(folder() + QLatin1Char('/') + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // These five bytes are the size that the replace question must quote as "(5 bytes".
    ASSERT_EQ(file.write("12345"), 5);
  }
  QString folder() const { return dir_.path(); }

  struct Shown {
    QString text;
    MsgButtons buttons;
  };
  QTemporaryDir dir_;
  MsgAnswer answer_ = MsgAnswer::Yes;
  std::vector<Shown> shown_;
};

// remotePath is what the command would carry, entryName what the local file would be called;
// either of them can be the reason for a refusal.
struct RefusedGet {
  const char* remotePath;
  QString entryName;
  const char* told;
};

TEST_F(TransferChecksTest, GetRefusesNamesTheLocalFolderOrACommandCantTake) {
  // 300 characters is more than the 255 bytes that common Linux file systems allow for one name.
  const QString tooLong(300, QLatin1Char('n'));
  // The message shows a carriage return as U+FFFD, spelled here as its three UTF-8 bytes; the
  // literal is split after them because the "b" that follows would be read as another hex digit.
  // In the last row the entry's own name is fine and the line feed is in its folder, yet the
  // message names the entry.
  const std::vector<RefusedGet> rows = {
      {"srv/.", QStringLiteral("."), "\".\" can't be saved under its name in the local folder."},
      {"srv/..", QStringLiteral(".."), "\"..\" can't be saved under its name in the local folder."},
      {"srv/a\\b", QStringLiteral("a\\b"),
       "\"a\\b\" can't be saved under its name in the local folder."},
      {"srv/a\rb", QStringLiteral("a\rb"),
       "\"a\xEF\xBF\xBD"
       "b\" can't be transferred: its name holds a line end or another "
       "control character."},
      {"srv/di\nr/file", QStringLiteral("file"),
       "\"file\" can't be transferred: its name holds a line end or another control character."},
  };
  for (const RefusedGet& row : rows) {
    // The record is emptied for each row, so that a size of 1 means exactly one message for this
    // refusal.
    shown_.clear();
    EXPECT_FALSE(checks().mayGet(QString::fromUtf8(row.remotePath), row.entryName, folder()))
        << row.remotePath;
    ASSERT_EQ(shown_.size(), 1u) << row.remotePath;
    EXPECT_EQ(shown_[0].text, QString::fromUtf8(row.told));
    EXPECT_EQ(shown_[0].buttons, MsgButtons::Ok);
  }
  shown_.clear();
  EXPECT_FALSE(checks().mayGet(QStringLiteral("srv/") + tooLong, tooLong, folder()));
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(
      shown_[0].text,
      QStringLiteral("\"%1\" is too long a name for the local folder's file system.").arg(tooLong));
}

TEST_F(TransferChecksTest, GetAsksOnlyBeforeReplacingALocalFile) {
  EXPECT_TRUE(checks().mayGet(QStringLiteral("srv/new.txt"), QStringLiteral("new.txt"), folder()));
  // A folder of the same name is no reason to ask, as only a file would be replaced.
  ASSERT_TRUE(QDir(folder()).mkdir(QStringLiteral("sub")));
  EXPECT_TRUE(checks().mayGet(QStringLiteral("srv/sub"), QStringLiteral("sub"), folder()));
  EXPECT_TRUE(shown_.empty());

  writeLocalFile(QStringLiteral("old.txt"));
  // The result must follow the answer, and the question must come up once in both cases.
  for (const MsgAnswer answer : {MsgAnswer::Yes, MsgAnswer::No}) {
    shown_.clear();
    answer_ = answer;
    EXPECT_EQ(checks().mayGet(QStringLiteral("srv/old.txt"), QStringLiteral("old.txt"), folder()),
              answer == MsgAnswer::Yes);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_TRUE(
        shown_[0].text.startsWith(QStringLiteral("Replace the existing \"old.txt\" (5 bytes")))
        << shown_[0].text.toStdString();
    EXPECT_EQ(shown_[0].buttons, MsgButtons::YesNo);
  }
}

TEST_F(TransferChecksTest, PutTakesOnlyARegularFileWithCleanNames) {
  writeLocalFile(QStringLiteral("up.txt"));
  const QString upFile = folder() + QStringLiteral("/up.txt");
  EXPECT_TRUE(checks().mayPut(QStringLiteral("srv/dir"), QStringLiteral("up.txt"), upFile));
  EXPECT_TRUE(shown_.empty());

  EXPECT_FALSE(checks().mayPut(QStringLiteral("srv/di\nr"), QStringLiteral("up.txt"), upFile));
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].text,
            QStringLiteral("\"up.txt\" can't be transferred: its name or its folder's holds a line "
                           "end or another control character."));

  shown_.clear();
  const QString pipe = folder() + QStringLiteral("/pipe");
  // A FIFO has a name like any file, but opening one to read normally blocks until a writer comes,
  // so it has to be told by its type.
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  EXPECT_FALSE(checks().mayPut(QStringLiteral("srv/dir"), QStringLiteral("pipe"), pipe));
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_TRUE(shown_[0].text.startsWith(QStringLiteral("\"pipe\" is not a regular file")));
}

}  // namespace
