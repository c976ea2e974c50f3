// libcurl, loaded when the first connection is made rather than when the program starts: it
// and the libraries it brings (TLS, Kerberos, LDAP, SSH) are a large part of start-up, and a
// window that never connects does not need them.
#pragma once

#include <curl/curl.h>

#include <string>

namespace inet {

// The libcurl functions the library calls; a call through `easy_setopt` passes each option's
// value as the option's own type (long, pointer, curl_off_t), as curl_easy_setopt does.
struct CurlApi {
  CURL* (*easy_init)();
  void (*easy_cleanup)(CURL*);
  void (*easy_reset)(CURL*);
  CURLcode (*easy_perform)(CURL*);
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  CURLM* (*multi_init)();
  CURLMcode (*multi_cleanup)(CURLM*);
  CURLMcode (*multi_add_handle)(CURLM*, CURL*);
  CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
  CURLMcode (*multi_perform)(CURLM*, int*);
  CURLMcode (*multi_poll)(CURLM*, curl_waitfd*, unsigned, int, int*);
  CURLMsg* (*multi_info_read)(CURLM*, int*);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
  // A line for the transcript when the loaded libcurl is not one the library was checked on
  // (curl_assumptions.h); empty when it is.
  std::string versionNote;
};

// Loads and initialises libcurl on the first call, from any thread; nullptr when it cannot be
// loaded. Never unloaded.
const CurlApi* curlApi();

// Whether libcurl is in the process yet (for tests).
bool curlIsLoaded();

// The library file to load, for tests of a machine without libcurl; takes effect only before
// the first curlApi() call.
void setCurlLibraryFile(const char* soname);

// What a connection answers when libcurl can't be loaded: the user can mend that alone.
inline constexpr const char* kCurlMissingText =
    "The FTP library libcurl (libcurl.so.4) could not be loaded. Install the package libcurl4 "
    "(sudo apt install libcurl4), then connect again.";

}  // namespace inet
