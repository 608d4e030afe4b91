#pragma once
// A small HTTP service on 127.0.0.1 with an ephemeral port that answers recorded bodies per
// request target (path and query, percent-encoding kept). Unknown targets get 404 with no body.
// Given a certificate, it speaks HTTPS instead (see TTlsCertificate).

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A self-signed certificate for 127.0.0.1 and its key, as PEM files, made at test time.
struct TTlsCertificate {
    std::string CertificateFile, KeyFile;
    // Writes "<name>.crt" and "<name>.key" into `folder` (which must exist); valid for a day.
    static TTlsCertificate Create(const std::string& folder, const std::string& name = "fake");
};

class TFakeService {
public:
    using THandler = std::function<void(const httplib::Request&, httplib::Response&)>;

    TFakeService();
    // HTTPS with this certificate; BaseUrl() then starts with "https://".
    explicit TFakeService(const TTlsCertificate& certificate);
    ~TFakeService();
    TFakeService(const TFakeService&) = delete;
    TFakeService& operator=(const TFakeService&) = delete;

    int Port() const { return FPort; }
    std::string BaseUrl() const; // "http://127.0.0.1:<port>" (or https)

    void Answer(const std::string& target, int status, std::string body,
                std::chrono::milliseconds delay = std::chrono::milliseconds(0),
                std::string contentType = "application/json");
    // An answer with extra header lines (Retry-After, Content-Encoding, ...).
    void AnswerWithHeaders(const std::string& target, int status, std::string body,
                           httplib::Headers headers);
    // Answers with a file of tests/data.
    void AnswerFile(const std::string& target, int status, const std::string& dataFile);
    // Declares `declaredLength` bytes, sends `partialBody` and drops the connection.
    void AnswerInterrupted(const std::string& target, size_t declaredLength,
                           std::string partialBody);
    void Handle(const std::string& target, THandler handler);
    // Answers every target that starts with `prefix` and has no handler of its own; the
    // longest matching prefix wins.
    void HandlePrefix(const std::string& prefix, THandler handler);
    // Takes every request whose target starts with `prefix` and sends nothing back, not a
    // byte, until the service ends: a service that hangs.
    void HoldPrefix(const std::string& prefix);

    // The notice the service's discontinued version-2 interface gives for an account search.
    static constexpr const char* DiscontinuedNotice =
        "This version of the API has been discontinued, please use the current version.";
    // Every account search ("/api/v2/breachedaccount/...") answers `status` with the notice as
    // plain text, as the public service does today; the list of all breaches is not touched.
    void AnswerAccountSearchDiscontinued(int status = 403);

    // When each request arrived and when its handler had finished (the answer then goes out).
    struct TRequest {
        std::string Target;
        std::chrono::steady_clock::time_point Arrived, Answered;
    };
    std::vector<TRequest> Requests() const;

    int RequestCount(const std::string& target) const;
    std::vector<std::string> RequestedTargets() const;
    // Header `name` of the last request to any target.
    std::string LastHeader(const std::string& name) const;

    // A port on 127.0.0.1 where nothing listens.
    static int UnusedPort();

private:
    void Start();
    void Dispatch(const httplib::Request& request, httplib::Response& response);

    std::unique_ptr<httplib::Server> FServer;
    bool FTls = false;
    std::thread FThread;
    int FPort = 0;
    mutable std::mutex FLock;
    std::map<std::string, THandler> FHandlers;
    std::map<std::string, THandler> FPrefixHandlers;
    std::vector<std::string> FTargets;
    std::vector<TRequest> FRequests;
    httplib::Headers FLastHeaders;
    // Held handlers wait for this; each holds a thread of the server until the service ends.
    std::condition_variable FHeldEnd;
    bool FEnding = false;
};
