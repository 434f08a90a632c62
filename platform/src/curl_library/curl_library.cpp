/*
 * Binds libcurl at run time: the shared library is opened by file name and its functions are
 * looked up into a table of pointers. The load step does only that, for a given file; the accessor
 * at the end runs it once, adds curl's global initialisation and hands out the same table or error
 * from then on.
 */
#include <curl_library/curl_library.hpp>

#include <dynamic_library/dynamic_library.hpp>

namespace curl_library {

namespace {

using dynamic_library::find;

std::expected<Library, std::string> load_and_initialise() {
  auto loaded = load(library_file);
  if (!loaded) {
    return loaded;
  }
  // Once per process, before any handle.
  CURLcode started = loaded->global_init(CURL_GLOBAL_DEFAULT);
  // Curl's own error text can be used here, because a successful load has found every function of
  // the table.
  if (started != CURLE_OK) {
    return std::unexpected(std::string("could not initialise ") + library_file + ": " + loaded->easy_strerror(started));
  }
  return loaded;
}

} // namespace

std::expected<Library, std::string> load(const std::string& file) {
  auto opened = dynamic_library::open(file);
  if (!opened) {
    return std::unexpected(opened.error());
  }
  void* handle = *opened;
  Library library;
  std::string missing;
  // The chain stops at the first symbol that is not found, so a partly filled table never leaves
  // this function.
  bool complete = find(handle, "curl_global_init", library.global_init, missing) &&
                  find(handle, "curl_easy_init", library.easy_init, missing) &&
                  find(handle, "curl_easy_setopt", library.easy_setopt, missing) &&
                  find(handle, "curl_easy_perform", library.easy_perform, missing) &&
                  find(handle, "curl_easy_cleanup", library.easy_cleanup, missing) &&
                  find(handle, "curl_easy_strerror", library.easy_strerror, missing) &&
                  find(handle, "curl_slist_append", library.slist_append, missing) &&
                  find(handle, "curl_slist_free_all", library.slist_free_all, missing) &&
                  find(handle, "curl_url", library.url, missing) &&
                  find(handle, "curl_url_cleanup", library.url_cleanup, missing) &&
                  find(handle, "curl_url_set", library.url_set, missing) &&
                  find(handle, "curl_url_get", library.url_get, missing) &&
                  find(handle, "curl_free", library.free, missing);
  if (!complete) {
    return std::unexpected(dynamic_library::incomplete(handle, file, missing));
  }
  return library;
}

std::expected<const Library*, std::string> library() {
  // Initialisation of a local static runs once, even when threads arrive together. A failure is
  // kept as well, so there is no second attempt in this process.
  static const std::expected<Library, std::string> loaded = load_and_initialise();
  return dynamic_library::held(loaded);
}

} // namespace curl_library
