// The window itself: construction, start-up, the "X" and "_" buttons, and shutdown.
#include "window/fmPellomar.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QIcon>
#include <QPainter>
#include <QShortcut>
#include <QSystemTrayIcon>
#include <QTimer>

#include "local/list_drops.h"
#include "local/list_menus.h"
#include "platform/toolkit/bitmap.h"
#include "platform/toolkit/twips.h"
#include "remote/address.h"
#include "remote/subsystem.h"
#include "remote/tree_drops.h"
#include "remote/tree_keys.h"
#include "remote/tree_menu.h"
#include "session/server_field_menu.h"
#include "session/subsystem.h"
#include "transfer/subsystem.h"

namespace {

constexpr int kClientWidthTwips = 8370;
constexpr int kClientHeightTwips = 3750;
constexpr int kCloseRetryMs = 50;

void endEventLoop() {
  QCoreApplication::exit(0);
}

}  // namespace

fmPellomar::fmPellomar(WindowServices services)
    : QWidget(nullptr),
      services_(std::move(services)),
      worker_(*services_.inet),
      inet_(worker_),
      loginStore_(services_.keyring) {
  worker_.setOwner(this);
  worker_.onDialogShown = services_.progressDialogShown;
  if (!services_.endNow) services_.endNow = endEventLoop;
  background_ = toolkit::readBitmap(QStringLiteral(":/assets/background.bmp"));
  setWindowTitle(QStringLiteral("Vantreo"));
  // The icon's PNG twin: Qt reads PNG itself, where an .ico would have it search for and load
  // an image plug-in before the first paint.
  setWindowIcon(toolkit::readIcon(QStringLiteral(":/assets/vantreo.png"), "png"));
  setFixedSize(toolkit::twipsToPixels(kClientWidthTwips),
               toolkit::twipsToPixels(kClientHeightTwips));
  createControls();
  // The subsystems work on the controls, so they are made once the controls exist.
  const auto msgBox = std::bind_front(&fmPellomar::MsgBox, this);
  session_ = std::make_unique<session::Subsystem>(
      worker_, *services_.inet, msgBox, session::LoginPanel(*Picture1, {Check2, Check3}),
      session::TransferTypes(*optAscii, *optBin), services_.keepAliveInterval,
      [this](const session::ServerConnection& connection) {
        return session::WindowRoutines{bConnected,
                                       hOpen,
                                       hConnect,
                                       dwTransferType,
                                       colNames,
                                       colAttrs,
                                       connection,
                                       worker_,
                                       std::bind_front(&fmPellomar::ErrorOut, this),
                                       std::bind_front(&fmPellomar::ChangeRemoteDir, this),
                                       std::bind_front(&fmPellomar::ListRemoteDir, this),
                                       std::bind_front(&fmPellomar::AddListingToTree, this)};
      });
  const session::WindowRoutines& routines = session_->routines;
  remote_ = std::make_unique<remote::Subsystem>(
      routines, *TreeView1, msgBox, [this](const QString& prompt, const QString& initial) {
        if (services_.inputBox) return services_.inputBox(prompt, initial);
        return toolkit::showInputBox(this, prompt, initial);
      });
  transfer_ = std::make_unique<transfer::Subsystem>(
      worker_, *services_.inet, msgBox, routines,
      transfer::BatchCommands::Controls{*TreeView1, *File1, *Dir1}, remote_->folders);
  transfer_->batches.onDialogShown() = services_.batchDialogShown;
  connectHandlers();
  setUpRestore();
}

fmPellomar::~fmPellomar() = default;

void fmPellomar::connectHandlers() {
  connect(cmdInternetOpen, &QPushButton::clicked, this, &fmPellomar::cmdInternetOpen_Click);
  connect(cmdClosehOpen, &QPushButton::clicked, this, &fmPellomar::cmdClosehOpen_Click);
  connect(optAscii, &toolkit::OptionButton::selected, this, &fmPellomar::optAscii_Click);
  connect(optBin, &toolkit::OptionButton::selected, this, &fmPellomar::optBin_Click);
  connect(cmdConnect, &QPushButton::clicked, this, &fmPellomar::cmdConnect_Click);
  connect(cmdDisconnect, &QPushButton::clicked, this, &fmPellomar::cmdDisconnect_Click);
  connect(TreeView1, &toolkit::TreeView::leftDoubleClicked, this, &fmPellomar::TreeView1_DblClick);
  connect(cmdGet, &QPushButton::clicked, this, &fmPellomar::cmdGet_Click);
  connect(cmdPut, &QPushButton::clicked, this, &fmPellomar::cmdPut_Click);
  connect(Drive1, &QComboBox::currentIndexChanged, this, &fmPellomar::Drive1_Change);
  connect(Dir1, &toolkit::DirList::changed, this, &fmPellomar::Dir1_Change);
  connect(Check1, &QCheckBox::toggled, this, &fmPellomar::Check1_Click);
  connect(Check2, &QPushButton::toggled, this, &fmPellomar::Check2_Click);
  connect(Check3, &QPushButton::toggled, this, &fmPellomar::Check3_Click);
  auto* treeKeys = new remote::TreeKeys(TreeView1, [this] { TreeView1_DblClick(); });
  const auto deleteItem = [this] { remote_->serverFiles.deleteSelected(); };
  const auto newFolder = [this] { remote_->serverFiles.newFolder(); };
  treeKeys->bind(QKeySequence(Qt::Key_Delete), deleteItem);
  treeKeys->bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), newFolder);
  const auto refresh = [this] { remote_->folders.refresh(TreeView1->selectedItem()); };
  const auto rename = [this] { remote_->rename.start(TreeView1->selectedItem()); };
  treeKeys->bind(QKeySequence(Qt::Key_F2), rename);
  treeKeys->bind(QKeySequence(Qt::Key_F5), refresh);
  // While connected the login panel, and its Disconnect, are hidden: these reach it.
  const auto disconnectWhileConnected = [this] {
    if (bConnected) cmdDisconnect_Click();
  };
  new remote::TreeMenu(
      TreeView1,
      {disconnectWhileConnected, [this] { transfer_->batches.getSelected(); }, deleteItem,
       newFolder, refresh, rename, [this] { remote_->properties.show(TreeView1->selectedItem()); },
       [this] { remote::copyAddress(TreeView1->selectedItem(), session_->connection); },
       [this] { transfer_->batches.chooseConnections(); }});
  new remote::TreeDrops(TreeView1,
                        std::bind_front(&transfer::BatchCommands::upload, &transfer_->batches));
  new local::ListMenus(
      File1, Dir1, std::bind_front(&fmPellomar::MsgBox, this),
      {[this] { transfer_->batches.putSelected(); }, [this] { transfer_->batches.putFolder(); }});
  new local::ListDrops(File1, Dir1, [this](const QStringList& keys, const QString& folder) {
    transfer_->batches.download(keys, folder);
  });
  new session::ServerFieldMenu(txtServer,
                               [this] { session_->serverKeys.forget(txtServer->text(), hOpen); });
  auto* closeConnection = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
  connect(closeConnection, &QShortcut::activated, this, disconnectWhileConnected);
  // Enter in any login field is a press of Connect, as in every login form.
  for (toolkit::TextBox* field : {txtServer, txtUser, txtPassword}) {
    connect(field, &QLineEdit::returnPressed, this, [this] {
      if (cmdConnect->isEnabled()) cmdConnect->click();
    });
  }
}

toolkit::MsgAnswer fmPellomar::MsgBox(const QString& text, toolkit::MsgButtons buttons) {
  // The handler that runs out after a close request asks nothing: the window is going.
  if (closeRequested_) return toolkit::MsgAnswer::No;
  if (services_.msgBox) return services_.msgBox(text, buttons);
  return toolkit::showMessageBox(isVisible() ? this : nullptr, text, buttons);
}

void fmPellomar::Form_Load() {
  bConnected = false;
  hOpen = 0;
  hConnect = 0;
  chkPassive->setValue(1);
  optBin->setValue(true);
  dwTransferType = inet::FTP_TRANSFER_TYPE_BINARY;
  LoadTreeImages();
  SetSessionControls(false);
  OpenInternetSession();
  RestoreLogin();
  session_->loginPanel.bringToFront();
}

void fmPellomar::Form_Unload(int& /*cancel*/) {
  cmdClosehOpen_Click();
}

void fmPellomar::closeEvent(QCloseEvent* event) {
  // A close request while a call runs cancels it, and the window closes once the handler that
  // made the call has run out (a handler is never cut short).
  if (worker_.busy() || transfer_->batches.busy()) {
    closeRequested_ = true;
    worker_.cancel();
    transfer_->batches.cancel();
    event->ignore();
    QTimer::singleShot(kCloseRetryMs, this, &QWidget::close);
    return;
  }
  int cancel = 0;
  Form_Unload(cancel);
  if (trayIcon_) trayIcon_->hide();
  event->accept();
}

void fmPellomar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, background_);
}

// "X": the login is saved when asked for, and the program ends without the unload path.
void fmPellomar::Check2_Click() {
  SaveLogin();
  services_.endNow();
}

// "_": every click minimizes, whether it left the button pressed or raised.
void fmPellomar::Check3_Click() {
  setWindowState(windowState() | Qt::WindowMinimized);
}

// The window has no title bar; where the desktop has a tray, it stays out of the task bar and
// the tray icon brings it back. Elsewhere it keeps its task bar entry so that it can always be
// brought back.
void fmPellomar::setUpRestore() {
  Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint;
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    flags |= Qt::Tool;
    trayIcon_ = new QSystemTrayIcon(windowIcon(), this);
    trayIcon_->setToolTip(QStringLiteral("Vantreo"));
    connect(trayIcon_, &QSystemTrayIcon::activated, this, [this] {
      setWindowState(windowState() & ~Qt::WindowMinimized);
      show();
      raise();
      activateWindow();
    });
    trayIcon_->show();
  }
  setWindowFlags(flags);
  // A parentless tool window does not end the program when closed unless told to.
  setAttribute(Qt::WA_QuitOnClose, true);
}
