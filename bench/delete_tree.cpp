// Deletes one server folder with everything below it as the window's Delete does, without its
// question: bench/delete_tree.py times it beside lftp's rm -r.
//
//   bench_delete_tree SERVER USER PASSWORD FOLDER EXTRA_CONNECTIONS
#include <cstdio>
#include <string>

#include "platform/inet/curl_wininet.h"
#include "remote/tree_delete.h"

namespace {

// Logs in with the server, user and password in argv[1] to argv[3]. main uses it for the first
// connection and again in the callback it gives to run, so every connection made here shares one
// session and one login. A result of 0 means the login failed.
inet::HINTERNET connect(inet::WinInet& library, inet::HINTERNET session, char** argv) {
  return library.InternetConnectA(session, argv[1], 0, argv[2], argv[3], inet::INTERNET_SERVICE_FTP,
                                  inet::INTERNET_FLAG_PASSIVE, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: bench_delete_tree SERVER USER PASSWORD FOLDER EXTRA\n");
    return 2;
  }
  const auto library = inet::makeCurlWinInet();
  const inet::HINTERNET session =
      library->InternetOpenA("Vantreo", inet::INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
  const inet::HINTERNET connection = connect(*library, session, argv);
  if (connection == 0) {
    std::fprintf(stderr, "could not log in: error %u\n", library->GetLastError());
    return 1;
  }
  remote::TreeDelete deletion(argv[4], remote::DeleteItem::Folder);
  inet::CallMonitor monitor;
  // run starts only when plan succeeds; otherwise control falls through to the loop that prints
  // the failures.
  if (deletion.plan(*library, connection, monitor)) {
    deletion.run(
        *library, connection, monitor,
        [&](inet::WinInet& other) { return connect(other, session, argv); }, std::stoi(argv[5]));
  }
  for (const remote::DeleteFailure& failure : deletion.failures())
    std::fprintf(stderr, "%s: %s\n", failure.path.c_str(), failure.reason.c_str());
  library->InternetCloseHandle(session);
  // An empty failure list is not enough for status 0: something must also have been deleted, so a
  // run that removed nothing exits with 1.
  return deletion.failures().empty() && !deletion.deleted().empty() ? 0 : 1;
}
