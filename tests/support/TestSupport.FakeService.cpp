/*
 * A local web server for tests, plain or over TLS, with a helper that writes a self-signed
 * certificate and key to files for the TLS variant. The server listens on the loopback address on
 * a port it picks and serves requests on its own thread, so every GET goes through Dispatch on
 * that thread while the test registers handlers and reads the log from its own. Dispatch runs the
 * handler registered for the exact target, otherwise the one with the longest matching prefix,
 * otherwise answers 404, and logs each target, its arrival and answer times and the last request's
 * headers. The handler maps, the log and the end flag are shared under one mutex. The destructor
 * releases held requests before stopping the server.
 */
#include "TestSupport.FakeService.h"

#include "TestSupport.TempHome.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Lets unique_ptr free an OpenSSL object with that object's own free function, so each one is
// released on every exit, including when Check throws.
template <class T, void (*Free)(T*)> struct TOpenSslDeleter {
    void operator()(T* p) const { Free(p); }
};
template <class T, void (*Free)(T*)>
using TOpenSslPtr = std::unique_ptr<T, TOpenSslDeleter<T, Free>>;

// Turns any failed OpenSSL step into an exception naming that step.
void Check(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(std::string("cannot make the test certificate: ") + what);
}

void AddExtension(X509* certificate, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate serves as both issuer and subject, which lets the key-identifier extensions
    // read their keys from itself.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    TOpenSslPtr<X509_EXTENSION, X509_EXTENSION_free> extension(
        X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    Check(extension && X509_add_ext(certificate, extension.get(), -1) == 1, value);
}

} // namespace

// Makes a self-signed certificate on a fresh P-256 key and writes it and the unencrypted key as
// PEM files named after name in folder.
TTlsCertificate TTlsCertificate::Create(const std::string& folder, const std::string& name) {
    TOpenSslPtr<EVP_PKEY, EVP_PKEY_free> key(EVP_EC_gen("P-256"));
    Check(key != nullptr, "key");
    TOpenSslPtr<X509, X509_free> certificate(X509_new());
    Check(certificate != nullptr, "certificate");
    X509* c = certificate.get();
    // The version field counts from zero, so 2 makes an X.509 version 3 certificate, which
    // extensions require.
    X509_set_version(c, 2);
    // The serial comes from the current time in seconds.
    ASN1_INTEGER_set(X509_get_serialNumber(c), static_cast<long>(time(nullptr)));
    // Valid from an hour before now to a day after, so it is already in force when the server
    // starts.
    X509_gmtime_adj(X509_getm_notBefore(c), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c), 24 * 3600);
    Check(X509_set_pubkey(c, key.get()) == 1, "public key");
    X509_NAME* subject = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer equals subject, as a self-signed certificate needs.
    X509_set_issuer_name(c, subject);
    // Its own authority, for the host name the fake service listens on.
    AddExtension(c, NID_basic_constraints, "critical,CA:TRUE");
    // The subject key identifier comes before the authority key identifier, which copies the
    // issuer's, here its own.
    AddExtension(c, NID_subject_key_identifier, "hash");
    AddExtension(c, NID_authority_key_identifier, "keyid:always");
    AddExtension(c, NID_subject_alt_name, "IP:127.0.0.1");
    // Signed last, since the signature covers everything set above.
    Check(X509_sign(c, key.get(), EVP_sha256()) > 0, "signature");

    TTlsCertificate files{folder + "/" + name + ".crt", folder + "/" + name + ".key"};
    // Both BIOs close when the function returns, so the files are complete before the server reads
    // them.
    TOpenSslPtr<BIO, BIO_free_all> crt(BIO_new_file(files.CertificateFile.c_str(), "w"));
    Check(crt && PEM_write_bio_X509(crt.get(), c) == 1, files.CertificateFile.c_str());
    TOpenSslPtr<BIO, BIO_free_all> pem(BIO_new_file(files.KeyFile.c_str(), "w"));
    Check(pem && PEM_write_bio_PrivateKey(pem.get(), key.get(), nullptr, nullptr, 0, nullptr,
                                          nullptr) == 1,
          files.KeyFile.c_str());
    return files;
}

// Plain HTTP, listening as soon as construction ends.
TFakeService::TFakeService() : FServer(std::make_unique<httplib::Server>()) {
    Start();
}

TFakeService::TFakeService(const TTlsCertificate& certificate)
    : FServer(std::make_unique<httplib::SSLServer>(certificate.CertificateFile.c_str(),
                                                   certificate.KeyFile.c_str())),
      FTls(true) {
    // A certificate or key the server cannot load is reported here instead of failing on the first
    // request.
    if (!FServer->is_valid())
        throw std::runtime_error("the fake service cannot use the test certificate");
    Start();
}

void TFakeService::Start() {
    // One catch-all GET route sends every request to Dispatch, which does its own routing.
    FServer->Get(".*",
                 [this](const httplib::Request& rq, httplib::Response& rs) { Dispatch(rq, rs); });
    FPort = FServer->bind_to_any_port("127.0.0.1");
    // Without a socket the server never runs, and the wait below would never end.
    if (FPort < 0)
        throw std::runtime_error("the fake service cannot listen on 127.0.0.1");
    // Listening runs on its own thread; the loop waits until it accepts, so a test may send
    // requests as soon as construction ends.
    FThread = std::thread([this] { FServer->listen_after_bind(); });
    while (!FServer->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The end flag is set and held handlers woken before stop, so their request threads finish and the
// server can stop and its thread be joined.
TFakeService::~TFakeService() {
    {
        std::lock_guard guard(FLock);
        FEnding = true;
    }
    FHeldEnd.notify_all();
    FServer->stop();
    if (FThread.joinable())
        FThread.join();
}

std::string TFakeService::BaseUrl() const {
    return (FTls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(FPort);
}

void TFakeService::Answer(const std::string& target, int status, std::string body,
                          std::chrono::milliseconds delay, std::string contentType) {
    // A zero delay answers at once; an empty body sends the status alone with no content.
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
    // Each given header is set on the response, and a non-empty body goes out as JSON.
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
    // Declares the full length but serves only the partial body: with 1000 declared and 400 given,
    // the first call writes bytes 0 to 399, and the call at offset 400 returns false, ending the
    // connection 600 bytes short.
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

// Registering again for the same target replaces the earlier handler.
void TFakeService::Handle(const std::string& target, THandler handler) {
    std::lock_guard guard(FLock);
    FHandlers[target] = std::move(handler);
}

void TFakeService::HandlePrefix(const std::string& prefix, THandler handler) {
    std::lock_guard guard(FLock);
    FPrefixHandlers[prefix] = std::move(handler);
}

void TFakeService::HoldPrefix(const std::string& prefix) {
    // Every request under the prefix waits until the service ends, then answers 503. The wait
    // releases FLock, so other requests and registrations go on meanwhile.
    HandlePrefix(prefix, [this](const httplib::Request&, httplib::Response& response) {
        std::unique_lock guard(FLock);
        FHeldEnd.wait(guard, [this] { return FEnding; });
        response.status = 503;
    });
}

void TFakeService::AnswerAccountSearchDiscontinued(int status) {
    HandlePrefix("/api/v2/breachedaccount/",
                 [status](const httplib::Request&, httplib::Response& response) {
                     response.status = status;
                     response.set_content(DiscontinuedNotice, "text/plain");
                 });
}

// The target is logged and a handler chosen under the lock, but the handler runs outside it, since
// a held handler takes the lock itself and would otherwise block every later request.
void TFakeService::Dispatch(const httplib::Request& request, httplib::Response& response) {
    THandler handler;
    size_t index = 0;
    {
        std::lock_guard guard(FLock);
        FTargets.push_back(request.target);
        // The index saved here lets the answer time reach the right log entry even if other
        // requests are logged meanwhile.
        index = FRequests.size();
        FRequests.push_back({request.target, std::chrono::steady_clock::now(), {}});
        FLastHeaders = request.headers;
        auto it = FHandlers.find(request.target);
        if (it != FHandlers.end()) {
            handler = it->second;
        } else {
            // Among matching prefixes the longest wins whatever the map's order: for a target
            // under "/api/v2/breachedaccount/", that prefix beats a shorter "/api/". An empty
            // prefix matches every target.
            size_t longest = 0;
            for (const auto& [prefix, prefixHandler] : FPrefixHandlers)
                if (request.target.starts_with(prefix) && prefix.size() >= longest) {
                    handler = prefixHandler;
                    longest = prefix.size();
                }
        }
    }
    if (handler)
        handler(request, response);
    else
        response.status = 404;
    // The answer time is stamped after the handler returns, so a held or delayed request shows its
    // wait.
    std::lock_guard guard(FLock);
    FRequests[index].Answered = std::chrono::steady_clock::now();
}

std::vector<TFakeService::TRequest> TFakeService::Requests() const {
    std::lock_guard guard(FLock);
    return FRequests;
}

// Counts exact target matches only, including any query part the target carries.
int TFakeService::RequestCount(const std::string& target) const {
    std::lock_guard guard(FLock);
    return static_cast<int>(std::count(FTargets.begin(), FTargets.end(), target));
}

std::vector<std::string> TFakeService::RequestedTargets() const {
    std::lock_guard guard(FLock);
    return FTargets;
}

// Reads the headers of the most recent request only, giving an empty string when it lacked that
// header.
std::string TFakeService::LastHeader(const std::string& name) const {
    std::lock_guard guard(FLock);
    auto it = FLastHeaders.find(name);
    return it == FLastHeaders.end() ? std::string() : it->second;
}

int TFakeService::UnusedPort() {
    // Bind an ephemeral port and close it again; nothing else listens there right after.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    // A zeroed address asks the system for a free port on the loopback interface; getsockname then
    // reads the one chosen.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}
