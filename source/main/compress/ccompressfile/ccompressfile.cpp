/*
 * Connects the archive to its embedded engine: before each notification the hook copies the
 * engine's percent fields into its owner, so the owner's handlers read the current progress. The
 * constructor allocates the slot table and selects the real file system; the destructor closes an
 * archive that is still open.
 */
#include "ccompressfile.h"

CCompressFileHookIntoCCompress::CCompressFileHookIntoCCompress(CCompressFile* owner_object)
    : owner(owner_object) {}

void CCompressFileHookIntoCCompress::ccm_onstart() {
    owner->percent = percent;
    owner->lastpercent = lastpercent;
    owner->ccf_onstart();
}

void CCompressFileHookIntoCCompress::ccm_onprogress() {
    owner->percent = percent;
    owner->lastpercent = lastpercent;
    owner->ccf_onprogress();
}

void CCompressFileHookIntoCCompress::ccm_onend() {
    owner->percent = percent;
    owner->lastpercent = lastpercent;
    owner->ccf_onend();
}

CCompressFile::CCompressFile()
    : hook(this),
      entries(new std::unique_ptr<CCompressFileEntry>[ccf_maxentries]),
      fileops(&ccf_standardfileops()) {
    // Engine failures reach the error reporter only as this object's code 10.
    hook.reporterrors = 0;
}

CCompressFile::~CCompressFile() {
    if (isopen != 0) {
        ccf_close(*this);
    }
}
