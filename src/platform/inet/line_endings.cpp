// Line-end conversion for ASCII uploads.
#include "platform/inet/line_endings.h"

namespace inet {

void CrBeforeLfRemover::convert(std::string_view piece, std::string& out) {
  for (char c : piece) {
    // CR CR LF comes out as CR LF: the second CR releases the first, and the LF drops the second.
    if (heldCr_ && c != '\n') out += '\r';
    heldCr_ = c == '\r';
    if (!heldCr_) out += c;
  }
}

void CrBeforeLfRemover::finish(std::string& out) {
  if (heldCr_) out += '\r';
  heldCr_ = false;
}

}  // namespace inet
