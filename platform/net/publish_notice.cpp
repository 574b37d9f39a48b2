#include "platform/net/publisher.h"

#include <mutex>
#include <utility>

// The publisher's faults are said from its own threads; the panel program's window takes
// them on its thread, when its event loop is about to wait.
namespace {

std::mutex& NoticeLock() {
    static std::mutex lock;
    return lock;
}

std::string& Notice() {
    static std::string notice;
    return notice;
}

}  // namespace

void NotePublishFault(std::string text) {
    std::lock_guard lock(NoticeLock());
    Notice() = std::move(text);
}

std::string TakePublishNotice() {
    std::lock_guard lock(NoticeLock());
    return std::exchange(Notice(), std::string());
}
