/*
 * Prints the decompression error text to standard output and flushes it.
 */
#include <cstdio>

#include "tfmainform.h"
#include "wizard_view.h"

void WizardView::decoding_failed() {
    std::fputs(text_error_decompressing, stdout);
    std::fflush(stdout);
}
