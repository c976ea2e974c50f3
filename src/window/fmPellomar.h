// The main window: its controls, its session members, its handlers and procedures.
#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/inet/wininet.h"
#include "platform/toolkit/controls.h"
#include "platform/toolkit/dir_list.h"
#include "platform/toolkit/drive_list.h"
#include "platform/toolkit/file_list.h"
#include "platform/toolkit/image_list.h"
#include "platform/toolkit/message_box.h"
#include "platform/toolkit/tree_view.h"
#include "progress/worker_wininet.h"
#include "remote/subsystem.h"
#include "session/subsystem.h"
#include "settings/login_store.h"
#include "transfer/subsystem.h"
#include "window/window_services.h"

class QSystemTrayIcon;

class fmPellomar : public QWidget {
  Q_OBJECT

 public:
  explicit fmPellomar(WindowServices services);
  ~fmPellomar() override;

  // Start-up: runs once, before the window is first shown.
  void Form_Load();
  void Form_Unload(int& cancel);

  void ErrorOut(const inet::DWORD& dError, const QString& szCallFunction);

  // Session members.
  bool bConnected = false;
  inet::HINTERNET hOpen = 0;
  inet::HINTERNET hConnect = 0;
  inet::DWORD dwTransferType = inet::FTP_TRANSFER_TYPE_BINARY;
  QStringList colNames;
  QList<qint32> colAttrs;

  // Window controls, front to back.
  toolkit::PushCheckBox* Check3 = nullptr;
  toolkit::PushCheckBox* Check2 = nullptr;
  toolkit::PictureBox* Picture2 = nullptr;
  toolkit::PictureBox* Picture1 = nullptr;
  toolkit::OptionButton* optAscii = nullptr;
  toolkit::OptionButton* optBin = nullptr;
  toolkit::CommandButton* cmdPut = nullptr;
  toolkit::CommandButton* cmdGet = nullptr;
  toolkit::TreeView* TreeView1 = nullptr;
  toolkit::FileList* File1 = nullptr;
  toolkit::DirList* Dir1 = nullptr;
  toolkit::DriveList* Drive1 = nullptr;
  toolkit::Label* Label8 = nullptr;
  toolkit::Label* Label6 = nullptr;
  toolkit::Label* Label5 = nullptr;
  toolkit::ImageList ImageList1;
  // Session panel (never shown).
  toolkit::CommandButton* cmdInternetOpen = nullptr;
  toolkit::TextBox* txtProxy = nullptr;
  toolkit::CommandButton* cmdClosehOpen = nullptr;
  toolkit::Label* Label1 = nullptr;
  toolkit::Line* Line1 = nullptr;
  // Login panel.
  toolkit::CheckBox* Check1 = nullptr;
  toolkit::TextBox* txtServer = nullptr;
  toolkit::TextBox* txtUser = nullptr;
  toolkit::TextBox* txtPassword = nullptr;
  toolkit::CommandButton* cmdConnect = nullptr;
  toolkit::CommandButton* cmdDisconnect = nullptr;
  toolkit::CheckBox* chkPassive = nullptr;
  toolkit::Label* Label7 = nullptr;
  toolkit::Label* Label2 = nullptr;
  toolkit::Label* Label3 = nullptr;
  toolkit::Label* label4 = nullptr;

  // Handlers.
  void cmdInternetOpen_Click();
  void cmdClosehOpen_Click();
  void optAscii_Click();
  void optBin_Click();
  void cmdConnect_Click();
  void cmdDisconnect_Click();
  void TreeView1_DblClick();
  void cmdGet_Click();
  void cmdPut_Click();
  void Drive1_Change();
  void Dir1_Change();
  void Check1_Click();
  void Check2_Click();
  void Check3_Click();

  // Procedures.
  void SetSessionControls(bool e);
  void ResetSessionFields();
  void ClearListing();
  void OpenInternetSession();
  void CloseInternetSession();
  // Both say whether the server entered the directory; what depends on it runs only then.
  bool ChangeRemoteDir(const QString& path);
  bool ListRemoteDir(const QString& path);
  void LoadTreeImages();
  void AddListingToTree(const QString& parentPath);
  void RemoveChildNodes(toolkit::TreeNode node);
  void RestoreLogin();
  void SaveLogin();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void createControls();
  void createLoginPanel();
  void createSessionPanel();
  void createBrowser();
  void connectHandlers();
  void setTabOrder();
  void setUpRestore();
  toolkit::MsgAnswer MsgBox(const QString& text,
                            toolkit::MsgButtons buttons = toolkit::MsgButtons::Ok);

  WindowServices services_;
  progress::WorkerWinInet worker_;
  inet::WinInet& inet_;          // the worker: every handler's library call goes through it
  bool closeRequested_ = false;  // the desktop asked to close while a call ran
  QPixmap background_;
  QSystemTrayIcon* trayIcon_ = nullptr;
  // What the handlers and routines leave to their subsystems, one object each; made once the
  // controls they work on exist.
  std::unique_ptr<session::Subsystem> session_;
  std::unique_ptr<remote::Subsystem> remote_;
  std::unique_ptr<transfer::Subsystem> transfer_;
  settings::LoginStore loginStore_;
};
