#include "cdimage.h"

namespace {

// Compares two fields byte by byte, the shorter as if padded with spaces.
int compare_padded(const std::string& a, const std::string& b) {
    const std::size_t length = a.size() > b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < length; ++i) {
        const auto ca = static_cast<unsigned char>(i < a.size() ? a[i] : ' ');
        const auto cb = static_cast<unsigned char>(i < b.size() ? b[i] : ' ');
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    return 0;
}

}  // namespace

int cdi_compareidentifiers(const std::string& a, const std::string& b) {
    // The extension follows the last dot (a Joliet name may hold several).
    const std::size_t dot_a = a.rfind('.');
    const std::size_t dot_b = b.rfind('.');
    const std::string stem_a = a.substr(0, dot_a);
    const std::string stem_b = b.substr(0, dot_b);
    const int by_stem = compare_padded(stem_a, stem_b);
    if (by_stem != 0) {
        return by_stem;
    }
    return compare_padded(dot_a == std::string::npos ? std::string() : a.substr(dot_a + 1),
                          dot_b == std::string::npos ? std::string() : b.substr(dot_b + 1));
}
