/*
 * Opens an archive: it clears the slots and state, stores the path, and, if the file is readable,
 * locates the archive and reads its directory. After a good read it derives each member's UTC
 * time, finds the lowest byte the archive occupies and marks the object open. A "TeCMP2" or
 * "TeCOMP" archive that is not readonly is then prepared for a rewrite into the current form.
 */
#include <cerrno>

#include "ccompressfile_internal.h"

std::int16_t ccf_open(CCompressFile& f, const char* path, CcfOpenMode mode) {
    static const char* const module = "..\\source\\main\\compress\\ccompressfile\\ccf_open";
    f.result = ccf_ok;
    f.oserror = 0;
    f.resultdetail = nullptr;
    if (f.isopen != 0) {
        f.result = ccf_alreadyopened;
        return ccf_reporterror(f, module, ccf_detail::report_line::open);
    }
    for (std::int32_t slot = 0; slot < ccf_maxentries; ++slot) {
        f.entries[slot].reset();
    }
    f.archivefile = nullptr;
    f.tempfile = nullptr;
    f.modified = 0;
    f.hascrctrailer = 0;
    f.prefixlength = 0;
    f.archivestart = 0;
    if (!cpa_setpath(f.archivepath, path == nullptr ? "" : path)) {
        f.result = ccf_filenotfound;
        f.oserror = ENAMETOOLONG;  // the path record cannot hold it: say so, not just "not found"
        return ccf_reporterror(f, module, ccf_detail::report_line::open);
    }
    cpa_setpath(f.temppath, "");
    // A missing or unreadable path fails only in existing mode; otherwise the object opens with no
    // members.
    if (!platform::is_readable(f.archivepath.path)) {
        if (mode == CcfOpenMode::existing) {
            f.result = ccf_filenotfound;
        } else {
            f.isopen = 1;  // an empty archive, created by the first rewrite
        }
        return ccf_reporterror(f, module, ccf_detail::report_line::open);
    }
    const CcfFileOps& ops = *f.fileops;
    f.archivefile = ops.open(f.archivepath.path, "rb");
    if (f.archivefile == nullptr) {
        f.result = ccf_unabletoread;
        return ccf_reporterror(f, module, ccf_detail::report_line::open);
    }
    CcfLocation location;
    if (!ccf_locate(ops, f.archivefile, location)) {
        f.result = ccf_unabletoread;
    } else {
        f.result = ccf_detail::readdirectory(f, location);
    }
    // The file is closed before the result is checked, so no path out of here leaves it open.
    ops.close(f.archivefile);
    f.archivefile = nullptr;
    if (f.result != ccf_ok) {
        return ccf_reporterror(f, module, ccf_detail::report_line::open);
    }
    f.hascrctrailer = location.hascrctrailer ? 1 : 0;
    f.prefixlength = location.prefixlength;
    // Adding the bias here and subtracting it in entrydate gives back the stored local time.
    const std::uint32_t bias = static_cast<std::uint32_t>(platform::timezone_bias());
    for (std::int32_t slot = 0; slot < ccf_maxentries; ++slot) {
        CCompressFileEntry* entry = f.entries[slot].get();
        if (entry != nullptr && entry->time != ccf_notime) {
            entry->utctime = entry->time + bias;
        }
    }
    // The first byte the archive occupies: its lowest block, or its directory.
    f.archivestart = location.form == CcfForm::none ? location.prefixlength : location.directoryoffset;
    // Blocks can lie before the directory, so the lowest member offset wins; a directory at 5000
    // with a member at 1200 gives archivestart 1200.
    for (std::int32_t slot = 0; slot < ccf_maxentries; ++slot) {
        const CCompressFileEntry* entry = f.entries[slot].get();
        if (entry != nullptr && entry->offset < f.archivestart) {
            f.archivestart = entry->offset;
        }
    }
    f.isopen = 1;
    if ((location.form == CcfForm::tecmp2 || location.form == CcfForm::tecomp) && f.readonly == 0) {
        f.result = ccf_prepareformodify(f);
    }
    return ccf_reporterror(f, module, ccf_detail::report_line::open);
}
