// Reporting a failed library call: the server's reply when there is one, then the question
// whether to close the connection and the session and start over.
#include "session/error_report.h"

#include <QHash>
#include <QSet>
#include <utility>

#include "platform/inet/error_sentences.h"
#include "platform/inet/wininet_helpers.h"
#include "platform/text/escaped_utf8.h"

namespace session {

namespace {

// What the user cancelled, in words; a cancel is no fault, so nothing more is asked.
// Transfers are not here: their cancel ends quietly.
QString cancelledText(const QString& callFunction) {
  static const QHash<QString, QString> texts = {
      {QStringLiteral("InternetConnect"), QStringLiteral("Connecting was cancelled.")},
      {QStringLiteral("rcd"), QStringLiteral("Opening the folder was cancelled.")},
      {QStringLiteral("FtpFindFirstFile"), QStringLiteral("Reading the folder was cancelled.")},
  };
  return texts.value(callFunction, callFunction + QStringLiteral(" was cancelled."));
}

bool isTransfer(const QString& callFunction) {
  return callFunction == QLatin1String("FtpGetFile") || callFunction == QLatin1String("FtpPutFile");
}

// Where the server's last reply tells the reason of these failures (a refused log-in, the 226
// of a download that came short, what a broken upload left on the server), it goes into the
// question. Other codes keep the question alone: a reply such as the 234 before a failed TLS
// handshake would mislead.
bool replyTellsTheReason(inet::DWORD error) {
  static const QSet<inet::DWORD> errors = {inet::ERROR_INTERNET_LOGIN_FAILURE,
                                           inet::ERROR_INTERNET_CONNECTION_ABORTED,
                                           inet::ERROR_INTERNET_CONNECTION_RESET};
  return errors.contains(error);
}

// A reply begins with its own code ("550 Is a directory."), which the message has just shown.
QString withoutLeadingCode(const QString& reply, inet::DWORD replyCode) {
  const QString code = QString::number(replyCode);
  const bool repeated =
      reply.startsWith(code) && reply.size() > code.size() &&
      (reply[code.size()] == QLatin1Char(' ') || reply[code.size()] == QLatin1Char('-'));
  return repeated ? reply.mid(code.size() + 1) : reply;
}

}  // namespace

ErrorReport::ErrorReport(inet::WinInet& inet, toolkit::MsgBoxFunction msgBox)
    : inet_(inet), msgBox_(std::move(msgBox)) {}

// The library's last response, whole up to a NUL the server put in it; empty when the call
// left none.
QString ErrorReport::lastResponseText(inet::DWORD& replyCode) {
  const inet::LastReply reply = inet::lastReply(inet_);
  replyCode = reply.code;
  return fromAnsi(reply.text.c_str());
}

ErrorReport::Answer ErrorReport::show(inet::DWORD error, const QString& callFunction) {
  const QString sentence = std::exchange(advice_, QString());
  if (error == inet::ERROR_INTERNET_OPERATION_CANCELLED) {
    // The user who cancels a transfer sees its dialog close, and the files as they were.
    if (!isTransfer(callFunction)) msgBox_(cancelledText(callFunction), toolkit::MsgButtons::Ok);
    return Answer::KeepSession;
  }
  const auto code = static_cast<qint32>(error);
  inet::DWORD replyCode = 0;
  const QString reply = lastResponseText(replyCode);
  const QString words =
      sentence.isEmpty() ? QString::fromUtf8(inet::errorSentence(error)) : sentence;
  QString detail = words.isEmpty() ? QString() : QStringLiteral("\r\n") + words;
  if (error == inet::ERROR_INTERNET_EXTENDED_ERROR) {
    msgBox_(callFunction + QStringLiteral(" Extd Err: ") +
                QString::number(static_cast<qint32>(replyCode)) + QStringLiteral(" ") +
                withoutLeadingCode(reply, replyCode),
            toolkit::MsgButtons::Ok);
  } else if (replyTellsTheReason(error) && !reply.isEmpty()) {
    detail += QStringLiteral("\r\n") + reply;
  }
  const auto answer = msgBox_(callFunction + QStringLiteral(" Err: ") + QString::number(code) +
                                  detail + QStringLiteral("\r\nClose Connection and Session?"),
                              toolkit::MsgButtons::YesNo);
  return answer == toolkit::MsgAnswer::Yes ? Answer::CloseSession : Answer::KeepSession;
}

}  // namespace session
