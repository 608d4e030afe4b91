// The program as its main runs it, with an event handler that fails on SIGUSR1: the program's
// event trap then ends the loop. The first events handled after that (while the end waits for
// the upgrade workers) write "after the loop: listening" or "after the loop: not listening" to
// standard output.

#include "Brelvo3HelmvaneExecutable.h"
#include "Helmvane.UI.Form.h"
#include "Platform.Gui.SingleInstance.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <stdexcept>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// [0] written, [1] watched by the loop.
int GFail[2] = {-1, -1};
int GAfter[2] = {-1, -1};

extern "C" void WriteFail(int) {
    [[maybe_unused]] const ssize_t written = write(GFail[0], "x", 1);
}

void Watch() {
    auto* fail = new QSocketNotifier(GFail[1], QSocketNotifier::Read, qApp);
    QObject::connect(fail, &QSocketNotifier::activated, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = read(GFail[1], &byte, 1);
        // Ready only once this pass of the loop is over: after the loop has ended.
        [[maybe_unused]] const ssize_t written = write(GAfter[0], "x", 1);
        throw std::runtime_error("an event handler failed");
    });
    auto* after = new QSocketNotifier(GAfter[1], QSocketNotifier::Read, qApp);
    QObject::connect(after, &QSocketNotifier::activated, [after] {
        after->setEnabled(false);
        const std::string socket =
            TUniqueInstance::SocketPath(TFormBrelvo3Helmvane::Class().IPCServerName());
        struct stat st {};
        std::fputs(lstat(socket.c_str(), &st) == 0 ? "after the loop: listening\n"
                                                   : "after the loop: not listening\n",
                   stdout);
        std::fflush(stdout);
    });
}

// Runs when the program creates its application.
void Prepare() {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, GFail) != 0 ||
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, GAfter) != 0)
        std::abort();
    std::signal(SIGUSR1, WriteFail);
    QTimer::singleShot(0, qApp, [] { Watch(); });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(Prepare)

int main(int argc, char** argv) {
    std::signal(SIGXFSZ, SIG_IGN);
    return RunBrelvo3Helmvane(argc, argv);
}
