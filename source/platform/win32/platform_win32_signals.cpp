// Half-written files and the end of the process on Windows: a console's
// Ctrl+C is recorded by catch_interrupt; nothing else that ends a process can
// be caught while the file is still open, and an open file cannot be deleted.
#include "platform_process.h"

namespace platform {

int remove_on_signal(const std::string&, int) {
    return -1;
}

void forget_on_signal(int) {}

}  // namespace platform
