#include <cerrno>
#include <new>
#include <string>

#include "ccompressfile_internal.h"
#include "platform_process.h"

// Prepares a rewrite: a fresh temporary file beside the archive, named after
// it (".NAME.XXXXXX.tmp"), receives the host prefix. The archive itself is
// not touched. When the prefix cannot be copied whole, the temporary file is
// removed again.
std::int16_t ccf_prepareformodify(CCompressFile& f) {
    static const char* const module = "..\\source\\main\\compress\\ccompressfile\\ccf_prepareformodify";
    f.result = ccf_ok;
    if (f.modified != 0) {
        return ccf_reporterror(f, module, ccf_detail::report_line::prepareformodify);
    }
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[ccf_copybuffersize]);
    if (!buffer) {
        f.result = ccf_nomemory;
        return ccf_reporterror(f, module, ccf_detail::report_line::prepareformodify);
    }
    const CcfFileOps& ops = *f.fileops;
    const bool readable = platform::is_readable(f.archivepath.path);
    f.archivefile = readable ? ops.open(f.archivepath.path, "rb") : nullptr;
    // An archive that passes the access test but does not open would lose its prefix.
    std::string temp;
    if (!readable || f.archivefile != nullptr) {
        f.tempfile = ccf_detail::createbeside(ops, f.archivepath.path, ".tmp", temp);
    }
    if (f.tempfile == nullptr || !cpa_setpath(f.temppath, temp.c_str())) {
        f.oserror = errno;
        f.result = ccf_errortempfile;
        if (f.tempfile != nullptr) {
            ops.close(f.tempfile);
            f.tempfile = nullptr;
            ops.remove(temp.c_str());
        }
    } else {
        f.tempsignalslot = platform::remove_on_signal(f.temppath.path);
        bool copied = true;
        if (f.archivefile != nullptr) {
            // A trailer whose prefix length stops short of the archive would
            // cut the host: everything in front of the archive is kept.
            std::uint32_t left = f.prefixlength > f.archivestart ? f.prefixlength : f.archivestart;
            copied = ops.seek(f.archivefile, 0, SEEK_SET) == 0;
            while (copied && left > 0) {
                const std::size_t piece = left > ccf_copybuffersize ? ccf_copybuffersize : left;
                copied = ccf_detail::readall(ops, f.archivefile, buffer.get(), piece) &&
                         ccf_detail::writeall(ops, f.tempfile, buffer.get(), piece);
                left -= static_cast<std::uint32_t>(piece);
            }
        }
        const int error = errno;
        const long written = ops.tell(f.tempfile);
        copied = ops.close(f.tempfile) == 0 && copied && written >= 0;
        f.tempfile = nullptr;
        if (copied) {
            f.prefixlength = static_cast<std::uint32_t>(written);
            f.modified = 1;
        } else {
            f.oserror = error;
            ops.remove(f.temppath.path);
            platform::forget_on_signal(f.tempsignalslot);
            f.tempsignalslot = -1;
            f.result = ccf_errortempfile;
        }
    }
    if (f.archivefile != nullptr) {
        ops.close(f.archivefile);
        f.archivefile = nullptr;
    }
    return ccf_reporterror(f, module, ccf_detail::report_line::prepareformodify);
}
