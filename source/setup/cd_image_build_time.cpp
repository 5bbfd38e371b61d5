#include "cdimagewriter.h"

// The build system gives the time it configured the build (or the time
// SOURCE_DATE_EPOCH names, for reproducible builds).
#ifndef QUILLON_BUILD_TIME
#error "QUILLON_BUILD_TIME must be defined: the build time in seconds since 1970"
#endif

std::int64_t cd_image_build_time() {
    return static_cast<std::int64_t>(QUILLON_BUILD_TIME);
}
