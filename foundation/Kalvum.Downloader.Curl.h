#pragma once
// libcurl, loaded when the first request needs it rather than with the program: its library and
// the thirty-odd libraries it pulls in (TLS, LDAP, SSH, Kerberos) would otherwise be mapped
// before the first window is painted. The curl_* functions the program calls are defined in this
// unit and forward to the library once it is loaded.

#include <curl/curl.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

// Loads the library on the first call; empty when it is loaded, else why it could not be.
const std::string& CurlLibraryError();

// While one lives, threads without one wait before they load the library: loading it maps and
// relocates some thirty libraries, which slows the thread doing the start-up work that the
// object spans (reading the cached accounts) for as long. A thread that holds one loads at once,
// whoever else holds one too, so no holder waits for another. Made and ended on one thread.
class TCurlLoadingHold {
public:
    TCurlLoadingHold();
    ~TCurlLoadingHold();
    TCurlLoadingHold(const TCurlLoadingHold&) = delete;
    TCurlLoadingHold& operator=(const TCurlLoadingHold&) = delete;
};

// Runs one request to its end on a multi handle of its own, asking `stopped` every `interval`:
// libcurl's own progress reports come up to a second apart while nothing arrives, too late for
// a stop that must end at once. Empty when `stopped` said yes first; CURLE_OUT_OF_MEMORY when
// the request could not be started.
std::optional<CURLcode> PerformUntilStopped(CURL* curl, const std::function<bool()>& stopped,
                                            std::chrono::milliseconds interval);
