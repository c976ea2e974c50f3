// The end of a batch in words: what was not transferred and why.
#include "transfer/batch_report.h"

#include <QStringList>

#include "platform/text/escaped_utf8.h"
#include "platform/text/shown_text.h"

namespace transfer {

namespace {

// A box taller than the screen hides its buttons: past these, the rest are counted.
constexpr int kProblemsListed = 15;
constexpr int kLongestLine = 160;

QString reportLine(const BatchProblem& problem) {
  QString line = readableName(withReplacementMarks(fromAnsi(problem.path)));
  if (!problem.reason.empty())
    line += QStringLiteral(": ") + readableName(withReplacementMarks(fromAnsi(problem.reason)));
  if (line.size() > kLongestLine) line = line.left(kLongestLine) + QChar(0x2026);
  return line;
}

// "2 files could not be transferred:" and their lines.
QStringList reportSection(const BatchSummary& summary, ProblemKind kind, const QString& heading) {
  QStringList lines;
  int count = 0;
  for (const BatchProblem& problem : summary.problems) {
    if (problem.kind != kind || problem.chosen) continue;
    if (++count <= kProblemsListed) lines << reportLine(problem);
  }
  if (count == 0) return {};
  if (count > kProblemsListed)
    lines << QStringLiteral("... and %1 more").arg(count - kProblemsListed);
  lines.prepend(heading.arg(count).arg(count == 1 ? QString() : QStringLiteral("s")));
  return lines;
}

}  // namespace

QString batchReportText(const BatchSummary& summary) {
  QStringList lines = reportSection(summary, ProblemKind::Failed,
                                    QStringLiteral("%1 item%2 could not be transferred:"));
  const QStringList skipped =
      reportSection(summary, ProblemKind::Skipped, QStringLiteral("%1 item%2 skipped:"));
  if (!lines.isEmpty() && !skipped.isEmpty()) lines << QString();
  lines << skipped;
  if (lines.isEmpty()) return {};
  if (offersRetry(summary)) lines << QString() << QStringLiteral("Try those that failed again?");
  return lines.join(QStringLiteral("\r\n"));
}

}  // namespace transfer
