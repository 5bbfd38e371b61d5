#include <new>

#include "ccompressfile_internal.h"
#include "platform_process.h"

// Ends the open state and releases the directory; when a rewrite was
// prepared, first stores the archive again in the current form.
std::int16_t ccf_close(CCompressFile& f) {
    static const char* const module = "..\\source\\main\\compress\\ccompressfile\\ccf_close";
    f.result = ccf_ok;
    f.resultdetail = nullptr;
    if (f.isopen == 0) {
        f.result = ccf_notopened;
        return ccf_reporterror(f, module, ccf_detail::report_line::close);
    }
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[ccf_copybuffersize]);
    if (!buffer) {
        f.result = ccf_nomemory;
        if (f.modified != 0) {
            f.fileops->remove(f.temppath.path);  // the rewrite is abandoned
        }
    } else if (f.modified == 0) {
        f.ccf_onstart();
        f.percent = 100;
        f.ccf_onprogress();
        f.ccf_onend();
    } else {
        ccf_detail::rewrite(f, buffer.get());
    }
    // The temporary file has taken the archive's name or is gone.
    platform::forget_on_signal(f.tempsignalslot);
    f.tempsignalslot = -1;
    buffer.reset();
    for (std::int32_t slot = 0; slot < ccf_maxentries; ++slot) {
        ccf_freeentry(f, static_cast<std::int16_t>(slot));
    }
    f.isopen = 0;
    return ccf_reporterror(f, module, ccf_detail::report_line::close);
}
