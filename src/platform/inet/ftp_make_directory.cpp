// Making a folder on the server.
#include "platform/inet/ftp_connection.h"

namespace inet {

// The reply to MKD itself decides: 257 made it; anything else, the folder exists already or
// may not be made, is the server's refusal with its words.
Outcome FtpConnection::makeDirectory(const std::string& directory) {
  const std::string command = "MKD " + serverPath(directory);
  Request request;
  request.quote = cwdBeforeNamedCommand();
  request.quote.push_back("*" + command);  // the star keeps a refusal from failing the request
  const Outcome outcome = perform(std::move(request), Stage::Operation);
  if (!outcome.ok()) return outcome;
  const Reply* reply = transcript_.replyTo(command);
  if (reply == nullptr) return Outcome::failure(ERROR_INTERNET_EXTENDED_ERROR, outcome.reply);
  if (reply->code >= 200 && reply->code < 300) return Outcome::success(reply->text);
  return Outcome::failure(ERROR_INTERNET_EXTENDED_ERROR, reply->text);
}

}  // namespace inet
