/*
 * Ends the program in an orderly way on SIGINT, SIGTERM or SIGHUP, and does small jobs whenever
 * the event loop is about to sleep. The signal handler only writes a byte to a pipe; a notifier on
 * the other end then leaves the event loops from ordinary code. InstallStopSignals must come
 * before WatchStopSignals, which does nothing without the pipe and needs the application object.
 * The idle hooks flush the line trace and pass trace and publishing faults to ShowRunningFault.
 */
#include "platform/ui/posix/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include "platform/core/messages.h"
#include "platform/net/publisher.h"
#include "platform/start/engine_options.h"
#include "platform/ui/panel/ui_engine.h"

namespace ui {
namespace {

int gStopPipe[2] = {-1, -1};

// Only async-signal-safe work is allowed here, hence a bare write(). errno is restored because the
// interrupted code may be about to read it. A full pipe loses nothing, as one waiting byte is
// enough.
void OnStopSignal(int signalNumber) {
    const int saved = errno;
    const char byte = static_cast<char>(signalNumber);
    [[maybe_unused]] const ssize_t n = ::write(gStopPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

void InstallStopSignals() {
    // Non-blocking at both ends: the handler must never stall, and the reader must be able to
    // empty the pipe. A second call reuses the existing pipe.
    if (gStopPipe[0] < 0 && ::pipe2(gStopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;  // no pipe, no handler: the signals keep their default action
    }
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
}

void WatchStopSignals() {
    if (gStopPipe[0] < 0) {
        return;
    }
    // A signal that came before this point is not lost; its byte waits in the pipe and fires the
    // notifier once events run.
    auto* notifier = new QSocketNotifier(gStopPipe[0], QSocketNotifier::Read,
                                         QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char bytes[16];
        // Reads until the pipe is empty, when read() fails instead of waiting. Bytes left behind
        // would fire the notifier again.
        while (::read(gStopPipe[0], bytes, sizeof bytes) > 0) {
        }
        // Every running event loop ends, a modal pop-up's too, so the program ends as if the
        // operator had closed it.
        QCoreApplication::exit(0);
    });
}

void SayTraceFault(const std::string& fault) {
    static bool said = false;
    if (!said && !fault.empty()) {
        std::fprintf(stderr, "%s: %s\n", ProgramName(), fault.c_str());
        said = true;
    }
}

void FlushTraceWhenIdle() {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher == nullptr) {
        return;
    }
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [] {
        FlushLineTrace();
        const std::string fault = LineTraceFault();
        // Kept apart from the flag in SayTraceFault, so a fault already printed elsewhere still
        // gets its box.
        static bool shown = false;
        if (fault.empty() || shown) {
            return;
        }
        shown = true;
        SayTraceFault(fault);
        // A program started from a desktop menu has no terminal: the window says it too. The
        // box is made after this wait, not while the event loop is about to sleep.
        QTimer::singleShot(0, [fault] {
            ShowRunningFault(QStringLiteral("Trace stopped"),
                             QString::fromStdString(fault) +
                                 QStringLiteral("\nThe port is still worked, but no longer "
                                                "traced; pinwork will end with status 1."));
        });
    });
}

void ShowPublishFaultsWhenIdle() {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher == nullptr) {
        return;
    }
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [] {
        const std::string notice = TakePublishNotice();
        if (notice.empty()) {
            return;
        }
        QTimer::singleShot(0, [notice] {
            ShowRunningFault(QStringLiteral("Publishing"),
                             QString::fromStdString(notice) +
                                 QStringLiteral("\nThe panel goes on; rows that cannot be kept "
                                                "are counted, and said when the program ends."));
        });
    });
}

}  // namespace ui
