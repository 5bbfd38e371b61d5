/*
 * Opens an archive for reading and reports failures on standard error through qarc_fail. Opening
 * passes three checks in turn: the path must be a readable kind, ccf_open must succeed, and the
 * trailer located at the file's end must show an archive form. Each failure after the open closes
 * the archive again before returning false.
 */
#include "qarc_archive.h"

#include <cstdio>
#include <cstring>

#include "qarc_command.h"
#include "qarc_io.h"

// Builds "path: text (code)" and appends the detail and the system's error text when either is
// set.
int qarc_archive_failure(const std::string& path, const CCompressFile& archive) {
    std::string text = path + ": " + ccf_resulttext(archive.result) + " (" + std::to_string(archive.result) + ")";
    if (archive.resultdetail != nullptr) text += ": " + std::string(archive.resultdetail);
    if (archive.oserror != 0) text += ": " + std::string(std::strerror(archive.oserror));
    return qarc_fail(text);
}

bool qarc_open_archive(CCompressFile& archive, const std::string& path, CcfLocation& location) {
    std::string error;
    if (!qarc_readable_kind(path, error)) {
        qarc_fail(error);
        return false;
    }
    archive.reporterrors = 0;
    archive.readonly = 1;
    if (ccf_open(archive, path.c_str(), CcfOpenMode::existing) != ccf_ok) {
        qarc_archive_failure(path, archive);
        return false;
    }
    // An empty file, a cut or foreign one opens as a host without members;
    // only its trailer tells it from an archive that has none.
    bool located = false;
    // The trailer is read through a separate stdio handle, closed right after.
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        located = ccf_locate(ccf_standardfileops(), file, location);
        std::fclose(file);
    }
    if (!located) {
        qarc_fail(path + ": cannot read its end");
        ccf_close(archive);
        return false;
    }
    if (location.form == CcfForm::none) {
        qarc_fail(path + ": holds no archive (no \"TeCMP4\" or older archive trailer at its end)");
        ccf_close(archive);
        return false;
    }
    return true;
}
