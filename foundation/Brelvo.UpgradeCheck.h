#pragma once
// Worker threads that ask the version service whether a newer version exists and download an
// upgrade. Each starts at once, hands its results to the main thread synchronously and frees
// itself when it ends; nobody waits for it.

#include "Kalvum.Downloader.Reasons.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

// Result codes: 0 the check failed (the reason in `changeLog`, one sentence for the user), 1
// the online version is not newer than the running program's (BrelvoProgramVersion), 2 it is.
using TUpgradeCheckResultEvent =
    std::function<void(int32_t resultCode, const std::string& version, const std::string& changeLog,
                       const std::string& downloadLink)>;
// Bytes received so far and the announced size (-1 while unknown).
using TUpgradeProgressEvent = std::function<void(int64_t done, int64_t total)>;
using TThreadTerminateEvent = std::function<void()>;

// The maker's version service; BRELVO_VERSION_SERVICE_URL (scheme and host, for example
// "http://127.0.0.1:8080") replaces it when set.
inline constexpr const char* BrelvoVersionServiceHost = "versions.feldrane.example";
// Scheme and host of the version service, without a trailing "/".
std::string VersionServiceURL();

class TUpgradeWorkerThread {
public:
    TUpgradeWorkerThread(const TUpgradeWorkerThread&) = delete;
    TUpgradeWorkerThread& operator=(const TUpgradeWorkerThread&) = delete;

protected:
    TUpgradeWorkerThread() = default;
    virtual ~TUpgradeWorkerThread() = default;
    virtual void Execute() = 0;
    // Starts the thread (4 MiB stack); it frees the object when Execute has returned and the
    // termination event was delivered. Frees the object at once when threads are stopped.
    void Start();
    // Runs `work` on the main thread and waits for it; does nothing once threads are stopped.
    void Synchronize(const std::function<void()>& work);
    static bool Stopped();

    TThreadTerminateEvent FOnTerminate;

private:
    static void* ThreadMain(void* self);
};

class TCheckForUpgradesThread : public TUpgradeWorkerThread {
public:
    // Asks the version service about `productName` and delivers exactly one result, unless an
    // error outside the answer's processing ends the thread first.
    static void Create(const std::string& productName, TUpgradeCheckResultEvent onResult);
    // The request for `productName`: blanks written "%20", nothing else escaped.
    static std::string CheckURL(const std::string& productName);

protected:
    void Execute() override;

private:
    TCheckForUpgradesThread(const std::string& productName, TUpgradeCheckResultEvent onResult);
    void Deliver(int32_t resultCode, const std::string& version, const std::string& changeLog,
                 const std::string& downloadLink);
    // Result 0 with one sentence for the user; `detail` goes to the log.
    void Fail(const TDownloadOutcome& outcome, const std::string& detail);

    std::string FProductName;
    std::string FURL;
    TUpgradeCheckResultEvent FOnResult;
};

class TDownloadUpgradesThread : public TUpgradeWorkerThread {
public:
    // Downloads `url` (https; http only from this machine) into `fileName`. Only a complete 2xx
    // body is kept: it is written under a temporary name and renamed when whole.
    static void Create(const std::string& url, const std::string& fileName,
                       TUpgradeProgressEvent onProgress, TThreadTerminateEvent onTerminate);

protected:
    void Execute() override;

private:
    TDownloadUpgradesThread(const std::string& url, const std::string& fileName,
                            TUpgradeProgressEvent onProgress, TThreadTerminateEvent onTerminate);

    std::string FURL;
    std::string FFileName;
    TUpgradeProgressEvent FOnProgress;
};

// The announced size in one response header line: -1 unless it holds "Content-Length:" (exact
// case) and splits at ":" into exactly two parts. Raises EConvertError when the value is not
// an integer.
int64_t SizeFromHeaderLine(const std::string& line);

// Ends every hand-over to the main thread: once this returns, no event of a running worker is
// called. Downloads under way are aborted; waits up to `wait` for the threads to end, handling
// window messages meanwhile. A thread still running afterwards touches only its own data. Call
// before the objects that handle the events go away; unit finalisation calls it too.
void StopUpgradeThreads(std::chrono::milliseconds wait = std::chrono::milliseconds(2000));
// Workers that have not yet ended.
int RunningUpgradeThreads();

void InitializeBrelvoUpgradeCheck(); // allows workers again after a stop
void FinalizeBrelvoUpgradeCheck();
