// Holds connections to a Unix socket without sending a byte on them, as a hostile local process
// of the same user could. argv[1]: the socket; argv[2]: how many; argv[3], when "flood": once
// they are held, goes on closing the oldest and connecting anew, about one a millisecond.
// Writes "held <n>" once all are connected, or as many as the listener took. Then answers each line
// on standard input with "open <k>": how many of the connections the other side has not closed.
// Ends at the end of its input.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <errno.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

sockaddr_un GAddress{};

// A new connection, waiting while the listener's queue is full; -1 when none came in time.
int Connect(std::chrono::steady_clock::time_point deadline) {
    const int handle = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (handle < 0)
        return -1;
    while (connect(handle, reinterpret_cast<const sockaddr*>(&GAddress), sizeof GAddress) != 0) {
        if ((errno != EAGAIN && errno != EINTR) || std::chrono::steady_clock::now() > deadline) {
            close(handle);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return handle;
}

bool ClosedByPeer(int handle) {
    if (handle < 0)
        return true;
    char byte;
    const ssize_t got = recv(handle, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

void Say(const std::string& line) {
    const std::string text = line + "\n";
    if (write(STDOUT_FILENO, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        std::exit(1);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || std::strlen(argv[1]) >= sizeof GAddress.sun_path)
        return 2;
    GAddress.sun_family = AF_UNIX;
    std::strcpy(GAddress.sun_path, argv[1]);
    const size_t count = std::strtoul(argv[2], nullptr, 10);
    const bool flood = argc > 3 && std::strcmp(argv[3], "flood") == 0;

    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < count + 64) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, count + 64);
        setrlimit(RLIMIT_NOFILE, &limit);
    }

    // Stops early when the listener takes no more for a while.
    std::vector<int> handles;
    while (handles.size() < count) {
        const int handle = Connect(std::chrono::steady_clock::now() + std::chrono::seconds(2));
        if (handle < 0)
            break;
        handles.push_back(handle);
    }
    Say("held " + std::to_string(handles.size()));

    size_t oldest = 0;
    std::string input;
    for (;;) {
        pollfd entry{STDIN_FILENO, POLLIN, 0};
        if (poll(&entry, 1, flood ? 1 : -1) > 0) {
            char buffer[256];
            const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0)
                return 0;
            input.append(buffer, static_cast<size_t>(got));
            for (size_t end; (end = input.find('\n')) != std::string::npos;) {
                input.erase(0, end + 1);
                size_t open = 0;
                for (int handle : handles)
                    open += ClosedByPeer(handle) ? 0 : 1;
                Say("open " + std::to_string(open));
            }
        }
        if (flood && !handles.empty()) {
            if (handles[oldest] >= 0)
                close(handles[oldest]);
            // Left empty when the queue stays full; tried again on the next round.
            handles[oldest] =
                Connect(std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
            oldest = (oldest + 1) % handles.size();
        }
    }
}
