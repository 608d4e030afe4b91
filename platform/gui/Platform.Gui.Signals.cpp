#include "Platform.Gui.Signals.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <iterator>
#include <memory>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};

// [0] is written by the handler, [1] watched by the event loop.
int GPipe[2] = {-1, -1};
// The end the handler writes to, read by the handler on whichever thread the signal reaches.
std::atomic<int> GWriteEnd{-1};
struct sigaction GPrevious[std::size(Signals)];
std::unique_ptr<QSocketNotifier> GNotifier;
std::function<void(int)> GOnSignal;

extern "C" void WriteSignal(int signal) {
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // Nothing else is safe in a signal handler; a full pipe already holds a pending signal.
    [[maybe_unused]] const ssize_t written = write(GWriteEnd.load(), &number, 1);
    errno = saved;
}

void ReadSignals() {
    unsigned char numbers[16];
    ssize_t count;
    while ((count = read(GPipe[1], numbers, sizeof numbers)) > 0)
        for (ssize_t i = 0; i < count; ++i)
            if (GOnSignal)
                GOnSignal(numbers[i]);
}

// Stops watching the socket pair; each signal then gets `disposition`, or its disposition from
// before the handler when `disposition` is null.
void Uninstall(const struct sigaction* disposition) {
    if (GPipe[0] < 0)
        return;
    for (size_t i = 0; i < std::size(Signals); ++i)
        sigaction(Signals[i], disposition ? disposition : &GPrevious[i], nullptr);
    GNotifier.reset();
    GOnSignal = nullptr;
    // Forgotten before closed: a handler still running on another thread writes nowhere.
    GWriteEnd = -1;
    close(GPipe[0]);
    close(GPipe[1]);
    GPipe[0] = GPipe[1] = -1;
}

} // namespace

void InstallTerminationSignals(std::function<void(int)> onSignal) {
    Uninstall(nullptr);
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, GPipe) != 0) {
        GPipe[0] = GPipe[1] = -1;
        return; // the signals keep their default action
    }
    GWriteEnd = GPipe[0];
    GOnSignal = std::move(onSignal);
    GNotifier = std::make_unique<QSocketNotifier>(GPipe[1], QSocketNotifier::Read);
    QObject::connect(GNotifier.get(), &QSocketNotifier::activated, [] { ReadSignals(); });
    struct sigaction action {};
    action.sa_handler = &WriteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(Signals); ++i) {
        sigaction(Signals[i], nullptr, &GPrevious[i]);
        // A signal ignored by whoever started us (nohup) stays ignored.
        if (GPrevious[i].sa_handler != SIG_IGN)
            sigaction(Signals[i], &action, nullptr);
    }
}

void IgnoreTerminationSignals() {
    // The handler stays until the signals are ignored, so no moment is left in which a signal
    // takes its default action.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    Uninstall(&ignore);
}
