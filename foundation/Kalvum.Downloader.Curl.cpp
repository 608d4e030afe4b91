/*
 * Loads libcurl at run time with dlopen and defines the libcurl C functions the program calls.
 * Each one forwards to the loaded library, or returns a failure value when the library could not
 * be loaded. Loading happens once, inside a function-local static, on the first call of any
 * wrapper or CurlLibraryError. A TCurlLoadingHold delays other threads' first load while it lives,
 * but lets its own thread load at once. PerformUntilStopped runs one easy handle through a multi
 * handle, so a transfer can be abandoned between polls.
 */
#include "Kalvum.Downloader.Curl.h"

// The definitions below must not be hidden behind the type-checking macros of the header.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <dlfcn.h>
#include <mutex>

namespace {

constexpr const char* LibraryName = "libcurl.so.4";

// Every libcurl function the program uses; filled together or not at all.
struct TCurlLibrary {
    CURLcode (*global_init)(long);
    CURL* (*easy_init)();
    void (*easy_cleanup)(CURL*);
    // The wrappers below call the variadic setopt and getinfo with exactly one extra argument
    // each.
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    CURLcode (*easy_perform)(CURL*);
    const char* (*easy_strerror)(CURLcode);
    void (*free)(void*);
    CURLM* (*multi_init)();
    CURLMcode (*multi_cleanup)(CURLM*);
    CURLMcode (*multi_add_handle)(CURLM*, CURL*);
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
    CURLMcode (*multi_perform)(CURLM*, int*);
    CURLMcode (*multi_poll)(CURLM*, curl_waitfd[], unsigned int, int, int*);
    CURLMcode (*multi_wakeup)(CURLM*);
    CURLMsg* (*multi_info_read)(CURLM*, int*);
    CURLU* (*url)();
    void (*url_cleanup)(CURLU*);
    CURLUcode (*url_set)(CURLU*, CURLUPart, const char*, unsigned int);
    CURLUcode (*url_get)(CURLU*, CURLUPart, char**, unsigned int);
    const char* (*url_strerror)(CURLUcode);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
};

struct TLoaded {
    TCurlLibrary Library{};
    bool Loaded = false;
    // Holds the text of the first failure, and stays empty when loading succeeded.
    std::string Error;
};

// Every symbol is tried, even after one fails. Error keeps the first missing name only, because
// later failures find it already set.
template <typename T> bool Resolve(void* handle, const char* name, T& function, TLoaded& loaded) {
    function = reinterpret_cast<T>(dlsym(handle, name));
    if (!function && loaded.Error.empty())
        loaded.Error = std::string(LibraryName) + " has no function " + name;
    return function != nullptr;
}

// Count is the number of live holds across all threads. It is changed and waited on only under
// Lock.
struct THolds {
    std::mutex Lock;
    std::condition_variable Released;
    int Count = 0;
};

// Holds of the calling thread: each holder loads at once, whoever else holds too.
thread_local int GOwnHolds = 0;

THolds& Holds() {
    // Created on first use, so a hold taken during another file's static initialisation finds it
    // ready.
    static THolds holds;
    return holds;
}

// Set once the first load attempt has finished, whether it succeeded or not. From then on no
// caller waits.
std::atomic<bool> GLoadTried{false};

// Outside the guard of the static below: the holder may load while another thread waits here.
void WaitWhileHeld() {
    if (GLoadTried.load(std::memory_order_acquire))
        return;
    THolds& holds = Holds();
    std::unique_lock lock(holds.Lock);
    // Waits until no thread holds, or passes at once when this thread holds itself, so a holder
    // never blocks on its own hold. For example, if thread A holds, thread B sleeps here until A's
    // hold ends and notify_all wakes it.
    holds.Released.wait(lock, [&holds] { return holds.Count == 0 || GOwnHolds > 0; });
}

const TLoaded& Load() {
    WaitWhileHeld();
    // The language runs this initialiser once. Threads arriving meanwhile block until it returns,
    // and a failed result is cached like a good one, so loading is never retried.
    static const TLoaded loaded = [] {
        TLoaded result;
        // RTLD_NOW resolves the library's own references at load time, so an incomplete library
        // fails here. RTLD_LOCAL keeps its symbols out of global lookup, where they would share
        // names with the wrappers below.
        void* handle = dlopen(LibraryName, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            // dlerror can return null, hence the fallback text.
            const char* why = dlerror();
            result.Error = why ? why : std::string(LibraryName) + " could not be loaded";
            return result;
        }
        TCurlLibrary& l = result.Library;
        // Each Resolve runs even after a failure, because &= evaluates its right side every time,
        // unlike &&.
        bool ok = true;
        ok &= Resolve(handle, "curl_global_init", l.global_init, result);
        ok &= Resolve(handle, "curl_easy_init", l.easy_init, result);
        ok &= Resolve(handle, "curl_easy_cleanup", l.easy_cleanup, result);
        ok &= Resolve(handle, "curl_easy_setopt", l.easy_setopt, result);
        ok &= Resolve(handle, "curl_easy_getinfo", l.easy_getinfo, result);
        ok &= Resolve(handle, "curl_easy_perform", l.easy_perform, result);
        ok &= Resolve(handle, "curl_easy_strerror", l.easy_strerror, result);
        ok &= Resolve(handle, "curl_free", l.free, result);
        ok &= Resolve(handle, "curl_multi_init", l.multi_init, result);
        ok &= Resolve(handle, "curl_multi_cleanup", l.multi_cleanup, result);
        ok &= Resolve(handle, "curl_multi_add_handle", l.multi_add_handle, result);
        ok &= Resolve(handle, "curl_multi_remove_handle", l.multi_remove_handle, result);
        ok &= Resolve(handle, "curl_multi_perform", l.multi_perform, result);
        ok &= Resolve(handle, "curl_multi_poll", l.multi_poll, result);
        ok &= Resolve(handle, "curl_multi_wakeup", l.multi_wakeup, result);
        ok &= Resolve(handle, "curl_multi_info_read", l.multi_info_read, result);
        ok &= Resolve(handle, "curl_url", l.url, result);
        ok &= Resolve(handle, "curl_url_cleanup", l.url_cleanup, result);
        ok &= Resolve(handle, "curl_url_set", l.url_set, result);
        ok &= Resolve(handle, "curl_url_get", l.url_get, result);
        ok &= Resolve(handle, "curl_url_strerror", l.url_strerror, result);
        ok &= Resolve(handle, "curl_slist_append", l.slist_append, result);
        ok &= Resolve(handle, "curl_slist_free_all", l.slist_free_all, result);
        // Set up once here, under the guard of this static: the library's own set-up is not
        // safe to race with a worker's first request.
        if (ok && l.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            result.Error = std::string(LibraryName) + " could not be initialised";
            ok = false;
        }
        result.Loaded = ok;
        // On failure the handle stays open: nothing of it is used, and closing would save little.
        return result;
    }();
    // The release store pairs with the acquire load in WaitWhileHeld, so a caller that sees true
    // also sees the finished static.
    GLoadTried.store(true, std::memory_order_release);
    return loaded;
}

// The library's functions, or none when it could not be loaded.
const TCurlLibrary* Curl() {
    // Every wrapper calls this, so the first wrapper call in the process triggers the load.
    const TLoaded& loaded = Load();
    return loaded.Loaded ? &loaded.Library : nullptr;
}

// One variadic argument of an option, read as the type its number says (libcurl's own rule).
CURLcode ForwardOption(CURLcode (*set)(CURL*, CURLoption, ...), CURL* handle, CURLoption option,
                       va_list arguments) {
    // The option number tells the argument's type by range: below OBJECTPOINT it is a long, from
    // OFF_T up to BLOB it is a curl_off_t, and anything else is a pointer. CURLOPT_TIMEOUT is
    // therefore read as a long and CURLOPT_URL as a pointer. The caller must pass that exact type,
    // since va_arg reads whatever type it is told.
    if (option < CURLOPTTYPE_OBJECTPOINT)
        return set(handle, option, va_arg(arguments, long));
    if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB)
        return set(handle, option, va_arg(arguments, curl_off_t));
    return set(handle, option, va_arg(arguments, void*)); // data, function or blob pointer
}

} // namespace

TCurlLoadingHold::TCurlLoadingHold() {
    std::lock_guard lock(Holds().Lock);
    // The shared count and this thread's count change together under the lock, so the wait
    // predicate always sees a matching pair.
    ++Holds().Count;
    ++GOwnHolds;
}

TCurlLoadingHold::~TCurlLoadingHold() {
    {
        std::lock_guard lock(Holds().Lock);
        --Holds().Count;
        --GOwnHolds;
    }
    // Notifies after the lock is released, so woken threads can take it at once. All waiters are
    // woken, because each rechecks its own predicate.
    Holds().Released.notify_all();
}

const std::string& CurlLibraryError() {
    static const std::string none;
    // Also triggers the load. The reference is to a static string: the empty one when loading
    // succeeded, otherwise the first error.
    const TLoaded& loaded = Load();
    return loaded.Loaded ? none : loaded.Error;
}

extern "C" {

CURLcode curl_global_init(long flags) {
    const TCurlLibrary* l = Curl();
    // Load has already called global_init once; this forwards any further call to the library.
    return l ? l->global_init(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init() {
    const TCurlLibrary* l = Curl();
    return l ? l->easy_init() : nullptr;
}

void curl_easy_cleanup(CURL* curl) {
    // Null handles are not passed on, and nothing happens when the library is missing.
    if (const TCurlLibrary* l = Curl(); l && curl)
        l->easy_cleanup(curl);
}

CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
    const TCurlLibrary* l = Curl();
    if (!l)
        return CURLE_FAILED_INIT;
    va_list arguments;
    va_start(arguments, option);
    const CURLcode code = ForwardOption(l->easy_setopt, curl, option, arguments);
    va_end(arguments);
    return code;
}

CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
    const TCurlLibrary* l = Curl();
    if (!l)
        return CURLE_FAILED_INIT;
    va_list arguments;
    va_start(arguments, info);
    // The pointer is passed on unchanged, so the caller's target type must match the info kind, as
    // libcurl expects.
    void* target = va_arg(arguments, void*); // every kind of information is written through one
    va_end(arguments);
    return l->easy_getinfo(curl, info, target);
}

CURLcode curl_easy_perform(CURL* curl) {
    const TCurlLibrary* l = Curl();
    return l ? l->easy_perform(curl) : CURLE_FAILED_INIT;
}

const char* curl_easy_strerror(CURLcode code) {
    const TCurlLibrary* l = Curl();
    // Returns a fixed text when the library is not loaded, so callers still get a non-null
    // message.
    return l ? l->easy_strerror(code) : "the HTTP client library is not loaded";
}

void curl_free(void* pointer) {
    if (const TCurlLibrary* l = Curl(); l && pointer)
        l->free(pointer);
}

CURLM* curl_multi_init() {
    const TCurlLibrary* l = Curl();
    return l ? l->multi_init() : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
    const TCurlLibrary* l = Curl();
    // The multi and URL wrappers report a bad-handle code when the library is missing, while the
    // easy wrappers report CURLE_FAILED_INIT.
    return l ? l->multi_cleanup(multi) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* curl) {
    const TCurlLibrary* l = Curl();
    return l ? l->multi_add_handle(multi, curl) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* curl) {
    const TCurlLibrary* l = Curl();
    return l ? l->multi_remove_handle(multi, curl) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
    const TCurlLibrary* l = Curl();
    return l ? l->multi_perform(multi, running) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd extra[], unsigned int count, int timeout,
                          int* ready) {
    const TCurlLibrary* l = Curl();
    return l ? l->multi_poll(multi, extra, count, timeout, ready) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_wakeup(CURLM* multi) {
    const TCurlLibrary* l = Curl();
    return l ? l->multi_wakeup(multi) : CURLM_BAD_HANDLE;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* left) {
    const TCurlLibrary* l = Curl();
    return l ? l->multi_info_read(multi, left) : nullptr;
}

CURLU* curl_url() {
    const TCurlLibrary* l = Curl();
    return l ? l->url() : nullptr;
}

void curl_url_cleanup(CURLU* url) {
    if (const TCurlLibrary* l = Curl(); l && url)
        l->url_cleanup(url);
}

CURLUcode curl_url_set(CURLU* url, CURLUPart part, const char* content, unsigned int flags) {
    const TCurlLibrary* l = Curl();
    return l ? l->url_set(url, part, content, flags) : CURLUE_BAD_HANDLE;
}

CURLUcode curl_url_get(CURLU* url, CURLUPart part, char** content, unsigned int flags) {
    const TCurlLibrary* l = Curl();
    return l ? l->url_get(url, part, content, flags) : CURLUE_BAD_HANDLE;
}

const char* curl_url_strerror(CURLUcode code) {
    const TCurlLibrary* l = Curl();
    return l ? l->url_strerror(code) : "the HTTP client library is not loaded";
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
    const TCurlLibrary* l = Curl();
    return l ? l->slist_append(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
    if (const TCurlLibrary* l = Curl(); l && list)
        l->slist_free_all(list);
}

} // extern "C"

// Returns the transfer's result once it is done, or nullopt when stopped returns true between
// rounds. The caller keeps ownership of curl, and the easy handle is taken off the multi handle on
// every exit path.
std::optional<CURLcode> PerformUntilStopped(CURL* curl, const std::function<bool()>& stopped,
                                            std::chrono::milliseconds interval) {
    struct TMulti {
        CURLM* Multi = curl_multi_init();
        CURL* Added = nullptr;
        // The destructor removes the easy handle before cleaning up the multi handle, the order
        // libcurl requires.
        ~TMulti() {
            if (Added)
                curl_multi_remove_handle(Multi, Added);
            if (Multi)
                curl_multi_cleanup(Multi);
        }
    } multi;
    // A missing multi handle or a failed add is reported as CURLE_OUT_OF_MEMORY. Added is still
    // null then, so the destructor only cleans up the multi handle.
    if (!multi.Multi || curl_multi_add_handle(multi.Multi, curl) != CURLM_OK)
        return CURLE_OUT_OF_MEMORY;
    multi.Added = curl;
    for (;;) {
        int running = 0;
        // Return codes of perform and poll are not checked. The loop ends only through a DONE
        // message or stopped.
        curl_multi_perform(multi.Multi, &running);
        int left = 0;
        // Only one easy handle is attached, so the first DONE message carries its result.
        while (CURLMsg* message = curl_multi_info_read(multi.Multi, &left))
            if (message->msg == CURLMSG_DONE)
                return message->data.result;
        // Tested after the messages are read, so a finished transfer returns its result even if a
        // stop was also requested.
        if (stopped())
            return std::nullopt;
        // Sleeps until there is activity or interval has passed. An interval of 250 ms, for
        // example, gives up to four stop checks a second while the transfer is idle.
        curl_multi_poll(multi.Multi, nullptr, 0, static_cast<int>(interval.count()), nullptr);
    }
}
