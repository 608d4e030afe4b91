#include "TestSupport.FakeService.h"

#include "TestSupport.TempHome.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

TFakeService::TFakeService() {
    FServer.Get(".*",
                [this](const httplib::Request& rq, httplib::Response& rs) { Dispatch(rq, rs); });
    FPort = FServer.bind_to_any_port("127.0.0.1");
    // Without a socket the server never runs, and the wait below would never end.
    if (FPort < 0)
        throw std::runtime_error("the fake service cannot listen on 127.0.0.1");
    FThread = std::thread([this] { FServer.listen_after_bind(); });
    while (!FServer.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TFakeService::~TFakeService() {
    FServer.stop();
    if (FThread.joinable())
        FThread.join();
}

std::string TFakeService::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(FPort);
}

void TFakeService::Answer(const std::string& target, int status, std::string body,
                          std::chrono::milliseconds delay, std::string contentType) {
    Handle(target, [=](const httplib::Request&, httplib::Response& response) {
        if (delay.count() > 0)
            std::this_thread::sleep_for(delay);
        response.status = status;
        if (!body.empty())
            response.set_content(body, contentType.c_str());
    });
}

void TFakeService::AnswerWithHeaders(const std::string& target, int status, std::string body,
                                     httplib::Headers headers) {
    Handle(target, [=](const httplib::Request&, httplib::Response& response) {
        response.status = status;
        for (const auto& [name, value] : headers)
            response.set_header(name, value);
        if (!body.empty())
            response.set_content(body, "application/json");
    });
}

void TFakeService::AnswerFile(const std::string& target, int status, const std::string& dataFile) {
    Answer(target, status, ReadTestData(dataFile));
}

void TFakeService::AnswerInterrupted(const std::string& target, size_t declaredLength,
                                     std::string partialBody) {
    Handle(target, [=](const httplib::Request&, httplib::Response& response) {
        response.status = 200;
        response.set_content_provider(
            declaredLength, "application/octet-stream",
            [partialBody](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset < partialBody.size()) {
                    sink.write(partialBody.data() + offset, partialBody.size() - offset);
                    return true;
                }
                return false; // drops the connection before the declared length
            });
    });
}

void TFakeService::Handle(const std::string& target, THandler handler) {
    std::lock_guard guard(FLock);
    FHandlers[target] = std::move(handler);
}

void TFakeService::Dispatch(const httplib::Request& request, httplib::Response& response) {
    THandler handler;
    size_t index = 0;
    {
        std::lock_guard guard(FLock);
        FTargets.push_back(request.target);
        index = FRequests.size();
        FRequests.push_back({request.target, std::chrono::steady_clock::now(), {}});
        FLastHeaders = request.headers;
        auto it = FHandlers.find(request.target);
        if (it != FHandlers.end())
            handler = it->second;
    }
    if (handler)
        handler(request, response);
    else
        response.status = 404;
    std::lock_guard guard(FLock);
    FRequests[index].Answered = std::chrono::steady_clock::now();
}

std::vector<TFakeService::TRequest> TFakeService::Requests() const {
    std::lock_guard guard(FLock);
    return FRequests;
}

int TFakeService::RequestCount(const std::string& target) const {
    std::lock_guard guard(FLock);
    return static_cast<int>(std::count(FTargets.begin(), FTargets.end(), target));
}

std::vector<std::string> TFakeService::RequestedTargets() const {
    std::lock_guard guard(FLock);
    return FTargets;
}

std::string TFakeService::LastHeader(const std::string& name) const {
    std::lock_guard guard(FLock);
    auto it = FLastHeaders.find(name);
    return it == FLastHeaders.end() ? std::string() : it->second;
}

int TFakeService::UnusedPort() {
    // Bind an ephemeral port and close it again; nothing else listens there right after.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}
