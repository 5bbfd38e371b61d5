/*
 * Creates a fresh file beside target with ops.createnew and returns its chosen name in name.
 */
#include "ccompressfile_internal.h"
#include "platform_names.h"

namespace ccf_detail {

std::FILE* createbeside(const CcfFileOps& ops, const char* target, const char* suffix, std::string& name) {
    return platform::create_file_beside(target, suffix, name, ops.createnew);
}

}  // namespace ccf_detail
