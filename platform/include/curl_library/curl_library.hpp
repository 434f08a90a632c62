#pragma once
// libcurl, loaded the first time something needs it rather than when the
// program starts: it brings a dozen libraries of its own (TLS, Kerberos,
// LDAP, SSH …) that only an account's connection check and the check of a
// provider's endpoint use.

#include <curl/curl.h>

#include <expected>
#include <string>

namespace curl_library {

// The entry points the program calls, with libcurl's own signatures.
struct Library {
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
  decltype(&curl_url) url = nullptr;
  decltype(&curl_url_cleanup) url_cleanup = nullptr;
  decltype(&curl_url_set) url_set = nullptr;
  decltype(&curl_url_get) url_get = nullptr;
  decltype(&curl_free) free = nullptr;
};

// The name the dynamic loader knows the library by.
inline constexpr const char* library_file = "libcurl.so.4";

// Opens `file` (a name the loader searches for, or a path) and finds every
// entry point in it; the library then stays loaded for the life of the
// process. An error says which file failed and why.
std::expected<Library, std::string> load(const std::string& file);

// The process's libcurl, loaded and initialised by the first call from any
// thread; a library that cannot be loaded gives the same error every time.
std::expected<const Library*, std::string> library();

} // namespace curl_library
