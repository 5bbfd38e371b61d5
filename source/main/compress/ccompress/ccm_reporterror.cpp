/*
 * Passes a failed result to err_report, then returns it unchanged.
 */
#include "ccompress.h"
#include "err_report.h"

std::int16_t ccm_reporterror(CCompress& c, const char* module, std::int32_t line) {
    if (c.reporterrors == 1 && c.result != ccm_ok) {
        err_report(module, line, ccm_resulttext(c.result), c.resultdetail);
    }
    // Cleared even when nothing is reported, so no stale detail reaches a later report.
    c.resultdetail = nullptr;
    return c.result;
}
