/*
 * Passes a failure to err_report when reporterrors is 1, clears resultdetail once it is reported
 * or on success, and returns result.
 */
#include "ccompressfile.h"
#include "err_report.h"

std::int16_t ccf_reporterror(CCompressFile& f, const char* module, std::int32_t line) {
    if (f.reporterrors == 1 && f.result != 0) {
        err_report(module, line, ccf_resulttext(f.result), f.resultdetail);
        f.resultdetail = nullptr;
    }
    if (f.result == 0) {
        f.resultdetail = nullptr;
    }
    return f.result;
}
