#include "ProcessId.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>

namespace dao {
namespace {

std::atomic<pid_t> g_pid{0};

void Renew() noexcept {
    g_pid.store(::getpid(), std::memory_order_relaxed);
}

}  // namespace

pid_t ProcessId() noexcept {
    // Registered before the first reading, so no fork can fall between.
    static const bool kept = [] {
        ::pthread_atfork(nullptr, nullptr, Renew);
        Renew();
        return true;
    }();
    (void)kept;
    return g_pid.load(std::memory_order_relaxed);
}

}  // namespace dao
