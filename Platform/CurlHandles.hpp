#pragma once

#include <curl/curl.h>

#include <memory>

// Owning handles for libcurl's C objects. Every handle is made after curl's process-wide set-up
// has run once (curl_global_init is not safe to race), so callers never call it themselves.
namespace tolva::curl {

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiDeleter {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct URLDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct StringDeleter {
    void operator()(char* text) const { curl_free(text); }
};

using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Multi = std::unique_ptr<CURLM, MultiDeleter>;
using URL = std::unique_ptr<CURLU, URLDeleter>;
using List = std::unique_ptr<curl_slist, ListDeleter>;
using String = std::unique_ptr<char, StringDeleter>;

// Each returns null when curl cannot make the handle.
Easy makeEasy();
Multi makeMulti();
URL makeURL();

// Appends a copy of `text` to the list; false when curl could not allocate it.
bool append(List& list, const char* text);

}  // namespace tolva::curl
