/*
 * Binds libcurl's functions at run time. The first curlApi() call runs load() once: it opens the
 * library file, fills one static CurlApi symbol by symbol, initialises libcurl and notes its
 * version. Later calls get the same pointer, or the same null after a failure, which is not tried
 * again. setCurlLibraryFile() changes g_library, which load() reads, so it has to come before that
 * first call.
 */
#include "platform/inet/curl_api.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <mutex>

#include "platform/inet/curl_assumptions.h"

namespace inet {

namespace {

// The soname every libcurl 7 and 8 carries.
const char* g_library = "libcurl.so.4";

template <typename Function>
bool bind(void* library, const char* name, Function*& function) {
  function = reinterpret_cast<Function*>(dlsym(library, name));
  return function != nullptr;
}

const CurlApi* load() {
  // RTLD_NOW resolves the library's symbols here, so a broken dependency fails the load instead of
  // a later call.
  void* library = dlopen(g_library, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  // Static, because its address is handed out and must outlive this call.
  static CurlApi api;
  CURLcode (*globalInit)(long) = nullptr;
  curl_version_info_data* (*versionInfo)(CURLversion) = nullptr;
  const bool complete = bind(library, "curl_global_init", globalInit) &&
                        bind(library, "curl_easy_init", api.easy_init) &&
                        bind(library, "curl_easy_cleanup", api.easy_cleanup) &&
                        bind(library, "curl_easy_reset", api.easy_reset) &&
                        bind(library, "curl_easy_perform", api.easy_perform) &&
                        bind(library, "curl_easy_setopt", api.easy_setopt) &&
                        bind(library, "curl_easy_getinfo", api.easy_getinfo) &&
                        bind(library, "curl_multi_init", api.multi_init) &&
                        bind(library, "curl_multi_cleanup", api.multi_cleanup) &&
                        bind(library, "curl_multi_add_handle", api.multi_add_handle) &&
                        bind(library, "curl_multi_remove_handle", api.multi_remove_handle) &&
                        bind(library, "curl_multi_perform", api.multi_perform) &&
                        bind(library, "curl_multi_poll", api.multi_poll) &&
                        bind(library, "curl_multi_info_read", api.multi_info_read) &&
                        bind(library, "curl_slist_append", api.slist_append) &&
                        bind(library, "curl_slist_free_all", api.slist_free_all) &&
                        bind(library, "curl_version_info", versionInfo);
  // The `&&` chain stops at the first missing name, and the global set-up has to succeed before
  // libcurl is used further.
  if (!complete || globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
  // Another version is used all the same: most of what the library assumes holds for long.
  const curl_version_info_data* version = versionInfo(CURLVERSION_NOW);
  api.versionNote = curl_assumptions::versionNote(version->version_num, version->version);
  return &api;
}

}  // namespace

const CurlApi* curlApi() {
  static std::once_flag once;
  static const CurlApi* api = nullptr;
  std::call_once(once, [] { api = load(); });
  return api;
}

void setCurlLibraryFile(const char* soname) {
  // Keeps the pointer, not a copy of the text.
  g_library = soname;
}

bool curlIsLoaded() {
  // dl_iterate_phdr stops at the first nonzero answer and returns it.
  return dl_iterate_phdr(
             [](dl_phdr_info* info, std::size_t, void*) {
               return std::strstr(info->dlpi_name, "/libcurl") != nullptr ? 1 : 0;
             },
             nullptr) != 0;
}

}  // namespace inet
