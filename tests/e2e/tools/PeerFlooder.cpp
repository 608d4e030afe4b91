// Sends command-line messages of 1 MiB to a Unix socket over and over, as hostile local
// processes of the same user could: each peer writes its message in pieces at a steady pace,
// waits for the answer and starts again on a new connection.
// argv[1]: the socket; argv[2]: how many peers; argv[3]: "empty" (262,143 empty arguments) or
// "one" (one argument of the same size); argv[4]: for how many milliseconds; argv[5], argv[6]:
// bytes per piece and milliseconds between pieces (16384 and 20 unless given).
// Writes "answered <a> dropped <d>" at the end: messages the listener took, and those it closed.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace std::chrono;

sockaddr_un GAddress{};
std::atomic<int> GAnswered{0}, GDropped{0};

void Put32(std::string& message, uint32_t value) {
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    message.append(bytes, 4);
}

std::string Message(bool empty) {
    constexpr uint32_t Size = 1 << 20;
    std::string message;
    if (empty) {
        Put32(message, Size / 4 - 1);
        while (message.size() < Size)
            Put32(message, 0);
    } else {
        Put32(message, 1);
        Put32(message, Size - 8);
        while (message.size() < Size)
            message += std::string("\0x", 2);
    }
    return message;
}

bool SendAll(int handle, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t wrote = send(handle, data, size, MSG_NOSIGNAL);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        data += wrote;
        size -= static_cast<size_t>(wrote);
    }
    return true;
}

void Peer(const std::string& message, steady_clock::time_point end, size_t piece,
          milliseconds pause) {
    while (steady_clock::now() < end) {
        const int handle = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (handle < 0)
            return;
        if (connect(handle, reinterpret_cast<const sockaddr*>(&GAddress), sizeof GAddress) != 0) {
            close(handle);
            std::this_thread::sleep_for(milliseconds(10));
            continue;
        }
        bool sent = true;
        for (size_t at = 0; sent && at < message.size() && steady_clock::now() < end; at += piece) {
            sent = SendAll(handle, message.data() + at, std::min(piece, message.size() - at));
            if (at + piece < message.size())
                std::this_thread::sleep_for(pause);
        }
        if (steady_clock::now() >= end) {
            close(handle);
            return;
        }
        pollfd entry{handle, POLLIN, 0};
        char answer = 0;
        if (sent && poll(&entry, 1, 6000) > 0 && recv(handle, &answer, 1, 0) == 1 && answer == '1')
            ++GAnswered;
        else
            ++GDropped;
        close(handle);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5 || std::strlen(argv[1]) >= sizeof GAddress.sun_path)
        return 2;
    GAddress.sun_family = AF_UNIX;
    std::strcpy(GAddress.sun_path, argv[1]);
    const int peers = std::atoi(argv[2]);
    const std::string message = Message(std::strcmp(argv[3], "empty") == 0);
    const auto end = steady_clock::now() + milliseconds(std::atoi(argv[4]));
    const size_t piece = argc > 5 ? std::strtoul(argv[5], nullptr, 10) : 16384;
    const milliseconds pause(argc > 6 ? std::atoi(argv[6]) : 20);
    std::vector<std::thread> threads;
    for (int i = 0; i < peers; ++i)
        threads.emplace_back(Peer, std::cref(message), end, piece, pause);
    for (auto& thread : threads)
        thread.join();
    std::printf("answered %d dropped %d\n", GAnswered.load(), GDropped.load());
    return 0;
}
