// Stop requests on Windows: Ctrl-C, Ctrl-Break and closing the console window.
#include "platform/core/stop_requests.h"

#include <windows.h>

#include <atomic>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

std::atomic<bool> gStopRequested{false};
HANDLE gStopEvent = nullptr;  // set by the console handler, waited on with the timer

// Runs on a thread of its own that the console starts. For Ctrl-C and Ctrl-Break, answering
// TRUE keeps the process alive. A closing console ends the process as soon as its handler
// returns (or after a few seconds), so that handler does not return: the program finishes
// the tick under way and exits on its own, which ends this thread too.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
        gStopRequested = true;
        SetEvent(gStopEvent);
        if (event == CTRL_CLOSE_EVENT) Sleep(INFINITE);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

double MonotonicSeconds() {
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / frequency;
}

StopRequests::StopRequests() {
    gStopRequested = false;
    gStopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

StopRequests::~StopRequests() {
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    CloseHandle(gStopEvent);
    gStopEvent = nullptr;
}

// The console handler runs on a thread of its own and only notes the request, so a request
// never interrupts the work under way: there is nothing to hold back.
void StopRequests::Hold() {}

bool StopRequests::requested() const {
    return gStopRequested;
}

// A plain wait is only as exact as the system tick (often 15.6 ms), and even a
// high-resolution waitable timer may wake a millisecond late. So the timer is set to wake
// shortly before the deadline and the last stretch is waited out on the clock, giving the
// processor away in between: a tick is then neither early nor late by more than a few
// microseconds.
void StopRequests::WaitUntil(double deadline) const {
    constexpr double kSpinSeconds = 0.002;
    HANDLE timer = CreateWaitableTimerExA(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                          TIMER_ALL_ACCESS);
    if (timer == nullptr) timer = CreateWaitableTimerA(nullptr, TRUE, nullptr);
    while (!gStopRequested) {
        const double left = deadline - MonotonicSeconds();
        if (left <= 0.0) break;
        LARGE_INTEGER due;
        due.QuadPart = -static_cast<LONGLONG>((left - kSpinSeconds) * 1e7);  // relative, 100 ns
        if (left <= kSpinSeconds || timer == nullptr ||
            !SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
            SwitchToThread();
            continue;
        }
        const HANDLE waits[2] = {gStopEvent, timer};
        WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    }
    if (timer != nullptr) CloseHandle(timer);
}
