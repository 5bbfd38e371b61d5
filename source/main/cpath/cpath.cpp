/*
 * Starts a record with empty fields, the default case mode and no held file; destruction releases
 * any held file.
 */
#include "cpath.h"

CPath::CPath(platform::PathStyle path_style)
    : dir{}, file{}, path{}, case_mode(cpa_default_case_mode), held_file(nullptr), style(path_style) {}

CPath::~CPath() {
    if (held_file != nullptr) {
        cpa_closefile(*this);
    }
}
