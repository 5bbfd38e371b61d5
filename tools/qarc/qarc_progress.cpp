/*
 * Draws a label and a whole percentage on one line of standard error, redrawn in place after a
 * carriage return, and only when descriptor 2 is a terminal. The line is blanked over the label's
 * width plus 8 columns before a label change and on destruction.
 */
#include "qarc_io.h"

#include <cstdio>
#include <unistd.h>
#include <utility>

QarcProgress::QarcProgress(std::string label) : label_(std::move(label)), terminal_(isatty(2) != 0) {}

QarcProgress::~QarcProgress() {
    if (drawn_) std::fprintf(stderr, "\r%*s\r", static_cast<int>(label_.size()) + 8, "");
}

void QarcProgress::set_label(std::string label) {
    if (drawn_) std::fprintf(stderr, "\r%*s\r", static_cast<int>(label_.size()) + 8, "");
    label_ = std::move(label);
    shown_ = -1;
}

void QarcProgress::update(std::size_t done, std::size_t total) {
    if (!terminal_) return;
    // The percentage is truncated, so 3 of 8 shows 37. A zero total counts as 100. The line is
    // redrawn only when the whole number changes.
    const int percent = total == 0 ? 100 : static_cast<int>(done * 100.0 / static_cast<double>(total));
    if (percent == shown_) return;
    shown_ = percent;
    drawn_ = true;
    std::fprintf(stderr, "\r%s %3d%%", label_.c_str(), percent);
    std::fflush(stderr);
}
