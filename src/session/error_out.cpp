// The one report of a failed library call: the server's reply when there is one, then the
// question whether to close the connection and the session and start over.
#include <QHash>
#include <vector>

#include "session/ansi.h"
#include "window/fmPellomar.h"

namespace {

// What the user cancelled, in words; a cancel is no fault, so nothing more is asked.
QString cancelledText(const QString& callFunction) {
  static const QHash<QString, QString> texts = {
      {QStringLiteral("InternetConnect"), QStringLiteral("Connecting was cancelled.")},
      {QStringLiteral("rcd"), QStringLiteral("Opening the folder was cancelled.")},
      {QStringLiteral("FtpFindFirstFile"), QStringLiteral("Reading the folder was cancelled.")},
      {QStringLiteral("FtpGetFile"),
       QStringLiteral("The download was cancelled. The local file is as it was.")},
      {QStringLiteral("FtpPutFile"), QStringLiteral("The upload was cancelled.")},
  };
  return texts.value(callFunction, callFunction + QStringLiteral(" was cancelled."));
}

}  // namespace

void fmPellomar::ErrorOut(const inet::DWORD& dError, const QString& szCallFunction) {
  if (dError == inet::ERROR_INTERNET_OPERATION_CANCELLED) {
    MsgBox(cancelledText(szCallFunction));
    return;
  }
  const auto code = static_cast<qint32>(dError);
  if (dError == inet::ERROR_INTERNET_EXTENDED_ERROR) {
    inet::DWORD extendedError = 0;
    inet::DWORD length = 0;
    inet_.InternetGetLastResponseInfoA(&extendedError, nullptr, &length);
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    inet_.InternetGetLastResponseInfoA(&extendedError, buffer.data(), &length);
    buffer.back() = '\0';
    MsgBox(szCallFunction + QStringLiteral(" Extd Err: ") +
           QString::number(static_cast<qint32>(extendedError)) + QStringLiteral(" ") +
           fromAnsi(buffer.data()));
  }
  const auto answer = MsgBox(szCallFunction + QStringLiteral(" Err: ") + QString::number(code) +
                                 QStringLiteral("\r\nClose Connection and Session?"),
                             toolkit::MsgButtons::YesNo);
  if (answer != toolkit::MsgAnswer::Yes) return;
  CloseInternetSession();
  // Closing is a way to start over: the session opens again as at start-up and the login
  // panel comes back, so Connect works without restarting. A session that could not be opened
  // is not retried here, or a lasting fault would ask again and again.
  if (szCallFunction != QLatin1String("InternetOpen")) OpenInternetSession();
  ShowLoginPanel();
}
