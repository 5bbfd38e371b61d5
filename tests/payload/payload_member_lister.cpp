// A host program for the payload: opens its own executable as an archive, the
// way the setup program does, and prints its members' names, one per line.
#include <cstdio>

#include "ccompressfile.h"
#include "platform.h"

int main() {
    CCompressFile archive;
    archive.reporterrors = 0;
    if (ccf_open(archive, platform::executable_path().c_str(), CcfOpenMode::existing) != ccf_ok) {
        std::fprintf(stderr, "payload_member_lister: %s\n", ccf_resulttext(archive.result));
        return 1;
    }
    char name[1024];
    for (std::int32_t position = 1; ccf_getfilename(archive, position, name, sizeof name) == ccf_ok; ++position) {
        std::printf("%s\n", name);
    }
    ccf_close(archive);
    return 0;
}
