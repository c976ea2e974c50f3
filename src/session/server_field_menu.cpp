// The server field's context menu.
#include "session/server_field_menu.h"

#include <QMenu>

namespace session {

ServerFieldMenu::ServerFieldMenu(toolkit::TextBox* field, std::function<void()> forgetKey)
    : QObject(field), field_(field), forgetKey_(std::move(forgetKey)) {
  field_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(field_, &QWidget::customContextMenuRequested, this, &ServerFieldMenu::showAt);
}

void ServerFieldMenu::showAt(const QPoint& point) {
  QMenu* menu = field_->createStandardContextMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->addSeparator();
  QAction* forget = menu->addAction(QStringLiteral("&Forget this server's key..."));
  // Queued: the warning is a message box, which must not open inside the menu's own handling
  // of the click.
  connect(
      forget, &QAction::triggered, this, [this] { forgetKey_(); }, Qt::QueuedConnection);
  menu->popup(field_->mapToGlobal(point));
}

}  // namespace session
