// The window's controls: created on their containers at the layout table's places, with
// their captions, fonts and tab order.
#include <QDir>
#include <QFont>

#include "platform/toolkit/twips.h"
#include "window/fmPellomar.h"
#include "window/layout_table.h"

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

// Puts a new control at its place in the layout table and records its place in the tab order.
template <typename Control>
Control* placed(Control* control, std::string_view name) {
  const layout::Place& place = layout::placeOf(name);
  placeTwips(control, place.left, place.top, place.width, place.height);
  control->setProperty("tabIndex", place.tab);
  return control;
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
  Check2 = placed(new toolkit::PushCheckBox(QStringLiteral("X"), this), "Check2");
  Check3 = placed(new toolkit::PushCheckBox(QStringLiteral("_"), this), "Check3");
  for (auto* button : {Check2, Check3}) {
    button->setStyleSheet(QStringLiteral(
        "QPushButton { background: black; color: white; border: 1px outset #808080; padding: 0; }"
        "QPushButton:checked { border-style: inset; }"));
  }
  setTabOrder();
}

void fmPellomar::createBrowser() {
  Label5 = placed(new toolkit::Label(QStringLiteral("Brackwood's"), this, Background::Transparent),
                  "Label5");
  Label5->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Label5->setFont(sansFont(9.75));
  Label5->setStyleSheet(QStringLiteral("color: black;"));
  Label6 = placed(new toolkit::Label(QStringLiteral("Vantreo"), this, Background::Transparent),
                  "Label6");
  Label6->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Label6->setFont(sansFont(13.5));
  Label8 =
      placed(new toolkit::Label(
                 QStringLiteral("More small programs from the makers of Vantreo on our web site."),
                 this, Background::Transparent),
             "Label8");

  // The lists start in the user's folder, not in the working directory that holds the
  // program's own files: a Get there could replace the saved login or a tree picture.
  const QString start = services_.startFolder.isEmpty() ? QDir::homePath() : services_.startFolder;
  Drive1 = placed(new toolkit::DriveList(services_.drives, this, start), "Drive1");
  Dir1 = placed(new toolkit::DirList(this, start), "Dir1");
  File1 = placed(new toolkit::FileList(this, start), "File1");
  TreeView1 = placed(new toolkit::TreeView(this), "TreeView1");
  // Several files and nodes may be selected for one transfer; files, folders and nodes may be
  // dragged to the other side.
  File1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  TreeView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  for (QAbstractItemView* list :
       {static_cast<QAbstractItemView*>(File1), static_cast<QAbstractItemView*>(Dir1),
        static_cast<QAbstractItemView*>(TreeView1)})
    list->setDragEnabled(true);
  cmdGet = placed(new toolkit::CommandButton(QStringLiteral("--->Get--->"), this), "cmdGet");
  cmdPut = placed(new toolkit::CommandButton(QStringLiteral("<---Put<---"), this), "cmdPut");
  optBin = placed(new toolkit::OptionButton(QStringLiteral("Binary"), this), "optBin");
  optAscii = placed(new toolkit::OptionButton(QStringLiteral("Ascii"), this), "optAscii");
  optBin->hide();
  optAscii->hide();
}

void fmPellomar::createLoginPanel() {
  Picture1 = placed(new toolkit::PictureBox(this, Border::None), "Picture1");
  Picture1->setPicture(background_);
  label4 = placed(
      new toolkit::Label(QStringLiteral("Password:"), Picture1, Background::Transparent), "label4");
  Label3 =
      placed(new toolkit::Label(QStringLiteral("User Name:"), Picture1, Background::Transparent),
             "Label3");
  Label2 = placed(
      new toolkit::Label(QStringLiteral("FTP Server Adress:"), Picture1, Background::Transparent),
      "Label2");
  Label7 = placed(new toolkit::Label(QStringLiteral("Save User Name, Password, and FTP Server"),
                                     Picture1, Background::Transparent),
                  "Label7");

  chkPassive = placed(new toolkit::CheckBox(Picture1), "chkPassive");
  chkPassive->setText(QStringLiteral("Passive FTP syntax"));
  chkPassive->hide();
  cmdDisconnect =
      placed(new toolkit::CommandButton(QStringLiteral("Disconnect"), Picture1), "cmdDisconnect");
  cmdConnect =
      placed(new toolkit::CommandButton(QStringLiteral("Connect"), Picture1), "cmdConnect");
  txtPassword = placed(new toolkit::TextBox(Picture1), "txtPassword");
  txtPassword->setPasswordChar(QLatin1Char('*'));
  txtUser = placed(new toolkit::TextBox(Picture1), "txtUser");
  txtServer = placed(new toolkit::TextBox(Picture1), "txtServer");
  Check1 = placed(new toolkit::CheckBox(Picture1), "Check1");
  Check1->setAutoFillBackground(true);
  QPalette palette = Check1->palette();
  palette.setColor(QPalette::Window, QColor(128, 128, 255));
  Check1->setPalette(palette);
}

void fmPellomar::createSessionPanel() {
  Picture2 = placed(new toolkit::PictureBox(this, Border::Single), "Picture2");
  Picture2->setPicture(background_);
  Picture2->hide();
  Line1 = new toolkit::Line(Picture2, 0, 600, 8280, 600);
  Label1 = placed(new toolkit::Label(QStringLiteral("TIS Compatible Proxy (No CERN):"), Picture2,
                                     Background::Opaque),
                  "Label1");
  cmdClosehOpen =
      placed(new toolkit::CommandButton(QStringLiteral("Close Internet Session"), Picture2),
             "cmdClosehOpen");
  txtProxy = placed(new toolkit::TextBox(Picture2), "txtProxy");
  cmdInternetOpen =
      placed(new toolkit::CommandButton(QStringLiteral("Start Internet Session"), Picture2),
             "cmdInternetOpen");
}

// Keyboard order follows each control's tab place, whatever its container.
void fmPellomar::setTabOrder() {
  QList<QWidget*> ordered(static_cast<qsizetype>(layout::places().size()), nullptr);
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
