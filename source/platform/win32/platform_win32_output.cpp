// Output names on Windows: an ordinary file or a new name; the system's
// device names and anything that is not a file are refused.
#include <windows.h>

#include <cerrno>

#include "platform_names.h"

namespace platform {

OutputTarget output_target(const std::string& name) {
    OutputTarget target;
    target.path = name;
    switch (name_kind(name.c_str())) {
    case NameKind::missing:
        target.kind = OutputKind::new_name;
        break;
    case NameKind::directory:
        target.kind = OutputKind::folder;
        break;
    case NameKind::file:
    case NameKind::link: {
        const DWORD attributes = ::GetFileAttributesA(name.c_str());
        target.kind = OutputKind::file;
        target.read_only = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
        break;
    }
    case NameKind::special:
        target.kind = OutputKind::other;
        break;
    }
    return target;
}

std::FILE* open_in_place(const char*) {
    errno = EINVAL;  // output_target never offers a device here
    return nullptr;
}

}  // namespace platform
