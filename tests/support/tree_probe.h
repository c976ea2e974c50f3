// What a tree view shows, read through its model as any view reads it, and Qt's model tester
// run over a model for the length of a test.
#pragma once

#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QMenu>
#include <QRect>
#include <QSet>
#include <QString>
#include <QTreeView>

#include "platform/toolkit/tree_nodes.h"

namespace treeprobe {

// The row that shows `text`, at any depth; invalid when none does. The first in the tree's
// order when several do.
QModelIndex shown(const QTreeView& view, const QString& text);
// Where that row is drawn in the viewport; empty when no row shows `text`.
QRect rectOf(const QTreeView& view, const QString& text);
bool expanded(const QTreeView& view, const QString& text);
QString toolTipOf(const QTreeView& view, const QString& text);
// The texts of the top-level rows, or of the children of the row that shows `text`.
QStringList childTexts(const QTreeView& view, const QString& text = {});
// Every row at every depth.
int rowsBelow(const QAbstractItemModel& model, const QModelIndex& parent = {});
// A right-click on the row that shows `text`, as the desktop delivers it; the menu it opened,
// or null when none shows.
QMenu* contextMenuOn(QTreeView& view, const QString& text);
// The kind whose picture is keyed `key` ("leaf", "closed", ...): tests write listings in the
// pictures they expect to see.
toolkit::NodeKind kindShownAs(const QString& key);
// Every text the widget draws when it paints itself whole, as drawn (elided where it is).
QStringList drawnTexts(QWidget& widget);
// The letters after each text's "&", lower case: as many as texts when each is unique.
QSet<QChar> mnemonicsOf(const QStringList& texts);

}  // namespace treeprobe

// Qt's tester checks the model after every change it announces; each fault it finds fails the
// running test (it would only print them otherwise).
class ModelCheck {
 public:
  explicit ModelCheck(QAbstractItemModel* model);

 private:
  QAbstractItemModelTester tester_;
};
