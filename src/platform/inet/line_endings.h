// Line-end handling for ASCII uploads.
#pragma once

#include <string>
#include <string_view>

namespace inet {

// In ASCII mode libcurl turns every LF it uploads into CR LF, so a CR LF file would go out
// as CR CR LF. This drops each CR that comes right before an LF (also across pieces); a CR
// alone stays. libcurl's part then yields CR LF for LF and CR LF alike.
class CrBeforeLfRemover {
 public:
  void convert(std::string_view piece, std::string& out);
  void finish(std::string& out);  // a CR held back at the end of the last piece

 private:
  bool heldCr_ = false;
};

}  // namespace inet
