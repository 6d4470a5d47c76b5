// libcurl, loaded on first use. Linking it would load it and the thirty libraries it brings
// (TLS, Kerberos, LDAP, SSH) into every program at start, and their set-up costs about five
// milliseconds per start, though most pages load no remote image. So no program links libcurl:
// the functions of it that these sources call are defined here, and each one forwards to the
// library, opened (once, on whichever thread first needs it) when one of them is first called.
// Without the library every call fails as curl's own calls fail: no handle, or an error code.
// A source that calls a libcurl function not defined here does not link: define it here too.
#define CURL_DISABLE_TYPECHECK 1
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <mutex>

namespace {

struct Library {
    void* handle = nullptr;
    void* find(const char* name) const { return handle ? dlsym(handle, name) : nullptr; }
};

const Library& library() {
    static const Library loaded = [] {
        Library lib;
        lib.handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        return lib;
    }();
    return loaded;
}

// The library's function of a name, looked up once.
template <typename Function>
Function* function(const char* name) {
    return reinterpret_cast<Function*>(library().find(name));
}

#define TOLVA_CURL_FUNCTION(name) static auto* const real = function<decltype(::name)>(#name)

}  // namespace

// The options and informations are enumerations of int: va_start after one of them is sound,
// though clang cannot tell the enumeration's promoted type from its declaration alone.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wvarargs"
#endif

extern "C" {

CURLcode curl_global_init(long flags) {
    TOLVA_CURL_FUNCTION(curl_global_init);
    return real ? real(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init() {
    TOLVA_CURL_FUNCTION(curl_easy_init);
    return real ? real() : nullptr;
}

void curl_easy_cleanup(CURL* handle) {
    TOLVA_CURL_FUNCTION(curl_easy_cleanup);
    if (real) real(handle);
}

CURLcode curl_easy_perform(CURL* handle) {
    TOLVA_CURL_FUNCTION(curl_easy_perform);
    return real ? real(handle) : CURLE_FAILED_INIT;
}

// The one argument after the option is a long, a pointer, a function pointer, a curl_off_t or
// a blob pointer, told by the option's number, as curl's own interface defines them.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
    TOLVA_CURL_FUNCTION(curl_easy_setopt);
    if (!real) return CURLE_FAILED_INIT;
    va_list arguments;
    va_start(arguments, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        result = real(handle, option, va_arg(arguments, long));
    } else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB) {
        result = real(handle, option, va_arg(arguments, curl_off_t));
    } else {
        result = real(handle, option, va_arg(arguments, void*));
    }
    va_end(arguments);
    return result;
}

// Every information is written through a pointer.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
    TOLVA_CURL_FUNCTION(curl_easy_getinfo);
    if (!real) return CURLE_FAILED_INIT;
    va_list arguments;
    va_start(arguments, info);
    const CURLcode result = real(handle, info, va_arg(arguments, void*));
    va_end(arguments);
    return result;
}

const char* curl_easy_strerror(CURLcode code) {
    TOLVA_CURL_FUNCTION(curl_easy_strerror);
    return real ? real(code) : "libcurl could not be loaded";
}

CURLM* curl_multi_init() {
    TOLVA_CURL_FUNCTION(curl_multi_init);
    return real ? real() : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
    TOLVA_CURL_FUNCTION(curl_multi_cleanup);
    return real ? real(multi) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* handle) {
    TOLVA_CURL_FUNCTION(curl_multi_add_handle);
    return real ? real(multi, handle) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* handle) {
    TOLVA_CURL_FUNCTION(curl_multi_remove_handle);
    return real ? real(multi, handle) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
    TOLVA_CURL_FUNCTION(curl_multi_perform);
    return real ? real(multi, running) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd* extra, unsigned int count, int timeout,
                          int* ready) {
    TOLVA_CURL_FUNCTION(curl_multi_poll);
    return real ? real(multi, extra, count, timeout, ready) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_wakeup(CURLM* multi) {
    TOLVA_CURL_FUNCTION(curl_multi_wakeup);
    return real ? real(multi) : CURLM_BAD_HANDLE;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* left) {
    TOLVA_CURL_FUNCTION(curl_multi_info_read);
    return real ? real(multi, left) : nullptr;
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
    TOLVA_CURL_FUNCTION(curl_slist_append);
    return real ? real(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
    TOLVA_CURL_FUNCTION(curl_slist_free_all);
    if (real) real(list);
}

void curl_free(void* pointer) {
    TOLVA_CURL_FUNCTION(curl_free);
    if (real) real(pointer);
}

CURLU* curl_url() {
    TOLVA_CURL_FUNCTION(curl_url);
    return real ? real() : nullptr;
}

CURLU* curl_url_dup(CURLU* url) {
    TOLVA_CURL_FUNCTION(curl_url_dup);
    return real ? real(url) : nullptr;
}

void curl_url_cleanup(CURLU* url) {
    TOLVA_CURL_FUNCTION(curl_url_cleanup);
    if (real) real(url);
}

CURLUcode curl_url_get(CURLU* url, CURLUPart part, char** text, unsigned int flags) {
    TOLVA_CURL_FUNCTION(curl_url_get);
    return real ? real(url, part, text, flags) : CURLUE_OUT_OF_MEMORY;
}

CURLUcode curl_url_set(CURLU* url, CURLUPart part, const char* text, unsigned int flags) {
    TOLVA_CURL_FUNCTION(curl_url_set);
    return real ? real(url, part, text, flags) : CURLUE_OUT_OF_MEMORY;
}

}  // extern "C"
