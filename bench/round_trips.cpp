// The four everyday actions in the real window, offscreen, on the production FTP library, once
// each, through the delaying proxy: connect and list, open a folder, Get a small file, Put a
// small file. Around each action it prints the size of the proxy's command log, so that the
// log can be split into the commands of each action, and the action's wall time.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/inet/curl_wininet.h"
#include "support/window_harness.h"

namespace {

struct Setup {
  QString server, user, password;
  QString folder;   // below the login folder, holding `getName`
  QString getName;  // a small remote file
  QString putName;  // a small local file in the local folder
  QString localFolder;
  QString log;  // the proxy's command log
};

struct Action {
  const char* name;
  std::function<void(WindowHarness&)> run;
  std::function<bool(WindowHarness&)> done;  // what the user would see afterwards
};

bool hasNode(WindowHarness& harness, const QString& key) {
  return static_cast<bool>(harness->TreeView1->node(key));
}

void selectLocalFile(WindowHarness& harness, const QString& name) {
  harness->File1->refresh();
  const auto found = harness->File1->findItems(name, Qt::MatchExactly);
  if (found.size() == 1) harness->File1->setCurrentItem(found.front());
}

std::vector<Action> actions(const Setup& s) {
  const QString folderKey = s.server + QLatin1Char('/') + s.folder;
  const QString getKey = folderKey + QLatin1Char('/') + s.getName;
  const QString putKey = folderKey + QLatin1Char('/') + s.putName;
  return {
      {"connect", [=](WindowHarness& h) { h.connect(s.server, s.user, s.password); },
       [=](WindowHarness& h) { return h->bConnected && hasNode(h, folderKey); }},
      {"open",
       [=](WindowHarness& h) {
         h->TreeView1->select(h->TreeView1->node(folderKey));
         h->TreeView1_DblClick();
       },
       [=](WindowHarness& h) { return hasNode(h, getKey); }},
      {"get",
       [=](WindowHarness& h) {
         h->TreeView1->select(h->TreeView1->node(getKey));
         h->cmdGet_Click();
       },
       [=](WindowHarness&) { return QFileInfo::exists(s.localFolder + "/" + s.getName); }},
      {"put",
       [=](WindowHarness& h) {
         selectLocalFile(h, s.putName);
         h->TreeView1->select(h->TreeView1->node(folderKey));
         h->cmdPut_Click();
       },
       [=](WindowHarness& h) { return hasNode(h, putKey); }},
  };
}

// Runs each action in turn; stops at the first that fails or shows a message box.
bool runAll(WindowHarness& harness, const Setup& setup) {
  for (const Action& action : actions(setup)) {
    const qint64 before = QFileInfo(setup.log).size();
    QElapsedTimer clock;
    clock.start();
    action.run(harness);
    const double milliseconds = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    const qint64 after = QFileInfo(setup.log).size();
    std::printf("action=%s log_from=%lld log_to=%lld ms=%.2f\n", action.name,
                static_cast<long long>(before), static_cast<long long>(after), milliseconds);
    if (!action.done(harness) || !harness.boxes.shown.empty()) {
      std::fprintf(stderr, "%s failed: %s\n", action.name,
                   qPrintable(harness.boxes.texts().join(QLatin1Char('|'))));
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  if (argc != 9) {
    std::fprintf(stderr,
                 "usage: bench_round_trips SERVER USER PASSWORD FOLDER GET_NAME PUT_NAME "
                 "LOCAL_FOLDER LOG\n");
    return 2;
  }
  QStringList a;
  for (int i = 1; i < argc; ++i) a << QString::fromLocal8Bit(argv[i]);
  const Setup setup{a[0], a[1], a[2], a[3], a[4], a[5], QDir::cleanPath(a[6]), a[7]};
  const auto library = inet::makeCurlWinInet();
  WindowHarness harness(*library, {}, nullptr, setup.localFolder);
  harness.leaveTreeUnchecked();
  harness.start();
  const bool ok = runAll(harness, setup);
  harness->cmdDisconnect_Click();
  std::fflush(stdout);
  return ok ? 0 : 1;
}
