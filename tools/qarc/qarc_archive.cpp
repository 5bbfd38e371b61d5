#include "qarc_archive.h"

#include "qarc_command.h"

int qarc_archive_failure(const std::string& path, std::int32_t code) {
    return qarc_fail(path + ": " + ccf_resulttext(code) + " (" + std::to_string(code) + ")");
}

bool qarc_open_unchanged(CCompressFile& archive, const std::string& path) {
    archive.reporterrors = 0;
    ccf_open(archive, path.c_str(), 0);
    if (archive.modified != 0) {
        archive.fileops->remove(archive.temppath.path);
        archive.modified = 0;
    }
    return archive.isopen != 0 && (archive.result == ccf_ok || archive.result == ccf_errortempfile);
}
