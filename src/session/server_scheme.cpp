// Recognising ftps:// in the server field.
#include "session/server_scheme.h"

namespace session {

ServerTarget splitImplicitTlsScheme(const QString& text) {
  static const QString kScheme = QStringLiteral("ftps://");
  if (!text.startsWith(kScheme, Qt::CaseInsensitive)) return {text, false};
  QString server = text.mid(kScheme.size());
  if (server.endsWith(QLatin1Char('/'))) server.chop(1);
  return {server, true};
}

}  // namespace session
