#include <cstring>

#include "cd_image_format.h"
#include "cdimage.h"

bool cdi_isjolietname(const std::string& name) {
    if (name.empty() || name.size() > cd_image_format::joliet_name_length || name == "." || name == "..") {
        return false;
    }
    for (char c : name) {
        // Printable ASCII: the name's bytes are its UCS-2 characters.
        if (c < 0x20 || c > 0x7E || std::strchr("*/:;?\\", c) != nullptr) {
            return false;
        }
    }
    return true;
}
