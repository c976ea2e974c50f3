// The real window, offscreen, in a fresh working directory, with a scripted message box.
#include "support/window_harness.h"

#include <QTest>

// The window keeps the `inet` and `keyring` pointers it is given, so both must outlive the
// harness; a null `keyring` is passed on as it is.
WindowHarness::WindowHarness(inet::WinInet& inet, toolkit::DrivesProvider drives,
                             settings::PasswordKeyring* keyring, std::optional<QString> startFolder,
                             std::chrono::milliseconds keepAliveInterval) {
  WindowServices services;
  services.inet = &inet;
  services.keyring = keyring;
  services.msgBox = boxes.function();
  services.inputBox = boxes.inputFunction();
  services.endNow = [this] { ++endNowCalls; };
  const QString home = workDir.path();
  // The fallback captures `home` by value, because the window can call it long after this
  // constructor's locals are gone.
  services.drives = drives ? drives : [home] { return QStringList{QStringLiteral("/"), home}; };
  // Only nullopt falls back to `home`; an empty QString is a value and goes through unchanged.
  services.startFolder = startFolder.value_or(home);
  services.keepAliveInterval = keepAliveInterval;
  // The callback member is looked up at each call, so a test may set or replace it after the
  // window is built.
  services.batchDialogShown = [this](QDialog& dialog) {
    if (batchDialogs) batchDialogs(dialog);
  };
  services.progressDialogShown = [this](progress::ProgressDialog& dialog) {
    if (progressDialogs) progressDialogs(dialog);
  };
  window_ = std::make_unique<fmPellomar>(std::move(services));
  // Comes after the window, whose tree owns the model being checked; the members are destroyed in
  // reverse, so the tester goes first.
  treeCheck_.emplace(window_->TreeView1->model());
}

WindowHarness::~WindowHarness() = default;

void WindowHarness::start() {
  window_->Form_Load();
  window_->show();
}

void WindowHarness::connect(const QString& server, const QString& user, const QString& password) {
  window_->txtServer->setText(server);
  window_->txtUser->setText(user);
  window_->txtPassword->setText(password);
  window_->cmdConnect->click();
}

void WindowHarness::doubleClickNode(const QString& path) {
  toolkit::TreeNode node = window_->TreeView1->node(path);
  if (!node) return;
  // A row under a collapsed parent or scrolled away has no usable rectangle, so it is brought into
  // view before the point is computed.
  node.ensureVisible();
  window_->TreeView1->select(node);
  QWidget* viewport = window_->TreeView1->viewport();
  const QPoint point = window_->TreeView1->visualRect(window_->TreeView1->currentIndex()).center();
  QTest::mouseClick(viewport, Qt::LeftButton, {}, point);
  QTest::mouseDClick(viewport, Qt::LeftButton, {}, point);
}

QStringList WindowHarness::childrenOf(const QString& path) {
  QStringList result;
  const toolkit::TreeNode parent = window_->TreeView1->node(path);
  if (!parent) return result;
  // The cut relies on a child's text being the parent's path, one separator and the name: under
  // "/pub", "/pub/a" loses five characters and gives "a".
  for (toolkit::TreeNode child = parent.child(); child; child = child.next())
    result << child.text().mid(path.size() + 1) + QLatin1Char(':') + child.image();
  return result;
}
