// Signals on POSIX systems: recorded as an interrupt during work that stops
// cleanly, else allowed to end the process once half-written files are gone.
#include "platform_process.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace platform {
namespace {

// Every signal whose default action ends the process and that may be caught.
constexpr int terminating_signals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE,   SIGALRM,
                                       SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};

volatile std::sig_atomic_t interrupted = 0;

extern "C" void record_interrupt(int) {
    interrupted = 1;
}

// The handler reads the slots, so they are fixed storage that is never freed.
enum SlotState : int { slot_free, slot_filling, slot_armed };
struct Slot {
    std::atomic<int> state{slot_free};
    int directory = -1;
    char name[PATH_MAX] = {};
};
constexpr int slot_count = 32;
Slot slots[slot_count];

extern "C" void remove_files_and_end(int signal) {
    const int saved = errno;
    for (Slot& slot : slots) {
        if (slot.state.load() == slot_armed) {
            ::unlinkat(slot.directory >= 0 ? slot.directory : AT_FDCWD, slot.name, 0);
        }
    }
    errno = saved;
    // The handler was reset on entry and the signal is not blocked (SA_NODEFER):
    // raised again, it takes its default action now.
    ::raise(signal);
}

bool disposition_is_default(int signal) {
    struct sigaction current {};
    return ::sigaction(signal, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
           current.sa_handler == SIG_DFL;
}

// Looked at for every file: a signal set back to its default meanwhile is
// caught again.
void install_cleanup() {
    for (const int signal : terminating_signals) {
        // An ignored signal, or one that catch_interrupt records, is left as it is.
        if (disposition_is_default(signal)) {
            struct sigaction action {};
            action.sa_handler = remove_files_and_end;
            action.sa_flags = SA_RESETHAND | SA_NODEFER;
            sigemptyset(&action.sa_mask);
            ::sigaction(signal, &action, nullptr);
        }
    }
}

}  // namespace

void catch_interrupt() {
    for (const int signal : terminating_signals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
            current.sa_handler == SIG_IGN) {
            continue;  // nohup and the like asked for it to be ignored
        }
        struct sigaction action {};
        action.sa_handler = record_interrupt;
        // Reads and writes go on; the work looks at the record between its steps.
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

bool interrupt_requested() {
    return interrupted != 0;
}

int remove_on_signal(const std::string& name, int directory) {
    if (name.empty() || name.size() >= PATH_MAX) {
        return -1;
    }
    install_cleanup();
    for (int index = 0; index < slot_count; ++index) {
        Slot& slot = slots[index];
        int expected = slot_free;
        if (!slot.state.compare_exchange_strong(expected, slot_filling)) {
            continue;
        }
        slot.directory = directory >= 0 ? ::fcntl(directory, F_DUPFD_CLOEXEC, 0) : -1;
        if (directory >= 0 && slot.directory < 0) {
            slot.state.store(slot_free);
            return -1;
        }
        std::memcpy(slot.name, name.c_str(), name.size() + 1);
        slot.state.store(slot_armed);
        return index;
    }
    return -1;
}

void forget_on_signal(int index) {
    if (index < 0 || index >= slot_count) {
        return;
    }
    Slot& slot = slots[index];
    if (slot.state.load() != slot_armed) {
        return;
    }
    slot.state.store(slot_filling);  // the handler no longer looks at it
    if (slot.directory >= 0) {
        ::close(slot.directory);
        slot.directory = -1;
    }
    slot.name[0] = '\0';
    slot.state.store(slot_free);
}

}  // namespace platform
