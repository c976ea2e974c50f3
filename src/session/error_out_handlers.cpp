// ErrorOut: the one report of a failed library call, and starting over when the user asks.
#include "session/subsystem.h"
#include "window/fmPellomar.h"

void fmPellomar::ErrorOut(const inet::DWORD& dError, const QString& szCallFunction) {
  if (session_->errorReport.show(dError, szCallFunction) !=
      session::ErrorReport::Answer::CloseSession) {
    return;
  }
  CloseInternetSession();
  // Closing is a way to start over: the session opens again as at start-up and the login
  // panel comes back, so Connect works without restarting. A session that could not be opened
  // is not retried here, or a lasting fault would ask again and again.
  if (szCallFunction != QLatin1String("InternetOpen")) OpenInternetSession();
  session_->loginPanel.bringToFront();
}
