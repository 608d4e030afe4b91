#pragma once
// A small HTTP service on 127.0.0.1 with an ephemeral port that answers recorded bodies per
// request target (path and query, percent-encoding kept). Unknown targets get 404 with no body.

#include <httplib.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TFakeService {
public:
    using THandler = std::function<void(const httplib::Request&, httplib::Response&)>;

    TFakeService();
    ~TFakeService();
    TFakeService(const TFakeService&) = delete;
    TFakeService& operator=(const TFakeService&) = delete;

    int Port() const { return FPort; }
    std::string BaseUrl() const; // "http://127.0.0.1:<port>"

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
    void Dispatch(const httplib::Request& request, httplib::Response& response);

    httplib::Server FServer;
    std::thread FThread;
    int FPort = 0;
    mutable std::mutex FLock;
    std::map<std::string, THandler> FHandlers;
    std::vector<std::string> FTargets;
    std::vector<TRequest> FRequests;
    httplib::Headers FLastHeaders;
};
