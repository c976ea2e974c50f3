// What a tree view shows, read through its model, and Qt's model tester failing the test.
#include "support/tree_probe.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QPaintDevice>
#include <QPaintEngine>
#include <cstdio>

namespace treeprobe {

namespace {

// A paint engine that keeps the texts drawn through it and draws nothing. It claims every
// feature, so that QPainter hands it the texts rather than their outlines.
class TextRecorder : public QPaintEngine {
 public:
  TextRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}
  // QPainter does not start painting when this returns false.
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  // Texts are kept in the order they are drawn, one entry for each text item.
  void drawTextItem(const QPointF&, const QTextItem& item) override { texts << item.text(); }
  Type type() const override { return QPaintEngine::User; }

  QStringList texts;
};

// A paint device of a given size that passes all painting to the recorder. QPainter asks it for
// its measures through metric.
class RecordingDevice : public QPaintDevice {
 public:
  explicit RecordingDevice(QSize size) : size_(size) {}
  QPaintEngine* paintEngine() const override { return &engine; }
  // Mutable because paintEngine is const but has to return an engine that can be changed.
  mutable TextRecorder engine;

 protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth:
        return size_.width();
      case PdmHeight:
        return size_.height();
      case PdmDepth:
        return 32;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return 96;
      // Qt expects the pixel ratio multiplied by this scale, so the value stands for a ratio of 1;
      // a bare 1 would be read as a tiny fraction.
      case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
      default:
        return 1;
    }
  }

 private:
  QSize size_;
};

}  // namespace

QStringList drawnTexts(QWidget& widget) {
  RecordingDevice device(widget.size());
  // Renders the widget with its child widgets into the recorder, so their texts are included too.
  widget.render(&device);
  return device.engine.texts;
}

QModelIndex shown(const QTreeView& view, const QString& text) {
  const QAbstractItemModel& model = *view.model();
  // The search goes through the model, so rows inside collapsed folders are found as well. It
  // stops at the first hit, so of several rows with the same text only the first can be reached.
  const QModelIndexList found =
      model.match(model.index(0, 0), Qt::DisplayRole, text, 1,
                  Qt::MatchExactly | Qt::MatchCaseSensitive | Qt::MatchRecursive);
  return found.isEmpty() ? QModelIndex() : found.first();
}

QMenu* contextMenuOn(QTreeView& view, const QString& text) {
  // visualRect works in the viewport's coordinates, so the event must go to the viewport and not
  // to the view.
  const QPoint point = rectOf(view, text).center();
  QContextMenuEvent event(QContextMenuEvent::Mouse, point, view.viewport()->mapToGlobal(point));
  // sendEvent returns only when the handler is done, so the menu must be opened without blocking,
  // or the lookup below would not run while it is up.
  QApplication::sendEvent(view.viewport(), &event);
  QMenu* menu = view.findChild<QMenu*>();
  // A menu that exists but is hidden does not count as opened.
  return menu && menu->isVisible() ? menu : nullptr;
}

QSet<QChar> mnemonicsOf(const QStringList& texts) {
  QSet<QChar> mnemonics;
  // "&Open" and "E&xit" give o and x. Without an '&', indexOf's -1 plus 1 picks the first
  // character. A text must not be empty or end in '&'. Two texts sharing a letter leave the set
  // smaller than the list.
  for (const QString& text : texts) mnemonics.insert(text.at(text.indexOf('&') + 1).toLower());
  return mnemonics;
}

QRect rectOf(const QTreeView& view, const QString& text) {
  const QModelIndex index = shown(view, text);
  // Empty for an unknown text, and also for a row that the view is not showing, such as one in a
  // collapsed folder.
  return index.isValid() ? view.visualRect(index) : QRect();
}

bool expanded(const QTreeView& view, const QString& text) {
  return view.isExpanded(shown(view, text));
}

QString toolTipOf(const QTreeView& view, const QString& text) {
  return shown(view, text).data(Qt::ToolTipRole).toString();
}

QStringList childTexts(const QTreeView& view, const QString& text) {
  const QAbstractItemModel& model = *view.model();
  // An empty text asks for the top level. An unknown text also gives an invalid index, which the
  // check below stops from listing the top level by mistake.
  const QModelIndex parent = text.isEmpty() ? QModelIndex() : shown(view, text);
  QStringList texts;
  if (!text.isEmpty() && !parent.isValid()) return texts;
  for (int row = 0; row < model.rowCount(parent); ++row)
    texts << model.index(row, 0, parent).data().toString();
  return texts;
}

// Counts rows at every depth, without `parent` itself: two folders, one holding three files and
// one empty, give (1 + 3) + (1 + 0) = 5.
int rowsBelow(const QAbstractItemModel& model, const QModelIndex& parent) {
  int count = 0;
  for (int row = 0; row < model.rowCount(parent); ++row)
    count += 1 + rowsBelow(model, model.index(row, 0, parent));
  return count;
}

toolkit::NodeKind kindShownAs(const QString& key) {
  using toolkit::NodeKind;
  // Looks the key up backwards by trying the kinds in turn. An unknown key fails the test without
  // stopping it, and File is then returned merely to have a value.
  for (const NodeKind kind :
       {NodeKind::Root, NodeKind::Folder, NodeKind::OpenFolder, NodeKind::File, NodeKind::Link}) {
    if (toolkit::pictureKey(kind) == key) return kind;
  }
  ADD_FAILURE() << "no kind is shown as " << key.toStdString();
  return NodeKind::File;
}

}  // namespace treeprobe

namespace {

QtMessageHandler previousHandler = nullptr;

void failOnModelFaults(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // The tester logs under this category, so other warnings do not fail a test. The category may be
  // null and is checked before the comparison.
  const bool fault = type != QtDebugMsg && type != QtInfoMsg && context.category &&
                     qstrcmp(context.category, "qt.modeltest") == 0;
  if (fault) ADD_FAILURE() << "QAbstractItemModelTester: " << message.toStdString();
  if (previousHandler) {
    previousHandler(type, context, message);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
  }
}

QAbstractItemModel* withFaultsFailing(QAbstractItemModel* model) {
  // Installed once per process: a second installation would store failOnModelFaults as its own
  // previous handler, and the next message would recurse without end.
  static const bool installed = [] {
    previousHandler = qInstallMessageHandler(failOnModelFaults);
    return true;
  }();
  (void)installed;
  return model;
}

}  // namespace

// The handler is installed while the tester's arguments are evaluated, so it already catches
// faults found during construction. In Warning mode they are logged as warnings, which the handler
// turns into test failures.
ModelCheck::ModelCheck(QAbstractItemModel* model)
    : tester_(withFaultsFailing(model), QAbstractItemModelTester::FailureReportingMode::Warning) {}
