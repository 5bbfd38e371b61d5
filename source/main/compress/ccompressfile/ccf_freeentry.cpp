#include "ccompressfile.h"

void ccf_freeentry(CCompressFile& f, std::int16_t slot) {
    if (slot < 0 || slot >= ccf_maxentries) {
        return;
    }
    f.entries[slot].reset();  // the entry owns its name
}
