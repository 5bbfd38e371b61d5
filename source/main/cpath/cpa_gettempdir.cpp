/*
 * Points dir at a new, uniquely named subdirectory of the temporary directory. It picks a base and
 * makes sure it ends in a separator. It then draws a fresh name with find_fresh_name and moves
 * that name from file into dir, with a separator, leaving file empty.
 */
#include "cpath_internal.h"
#include "err_report.h"

#include <cstdlib>
#include <string>

namespace {

// The temporary directory: "TEMP", else the system's usual place.
std::string temporary_directory(const CPath& p) {
    // An empty TEMP is still taken, unlike TMPDIR; dir then starts empty and gets no separator.
    if (const char* temp = std::getenv("TEMP"); temp != nullptr) {
        return temp;
    }
    if (p.style == platform::PathStyle::windows) {
        return "C:\\";
    }
    if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir != nullptr && tmpdir[0] != '\0') {
        return tmpdir;
    }
    return "/tmp";
}

}  // namespace

bool cpa_gettempdir(CPath& p) {
    std::string base = temporary_directory(p);
    if (!base.empty() && !cpath_detail::is_separator(p, base.back())) {
        base += cpath_detail::directory_separator(p);
    }
    // The directory must still take the twelve-character name and its separator.
    if (base.size() + 13 > cpath_detail::dir_limit(p)) {
        // The report uses cpa_setdir's location and message.
        err_report("..\\source\\main\\cpath\\cpa_setdir", 11, "Dir is too large.");
        return false;
    }
    std::memcpy(p.dir, base.c_str(), base.size() + 1);
    if (!cpath_detail::find_fresh_name(p)) {
        err_report("..\\source\\main\\cpath\\cpa_gettempdir", 44, "Failure to generate random name.");
        return false;
    }
    // Example: "/tmp/" and a chosen "abcdefgh.tmp" become "/tmp/abcdefgh.tmp/".
    const std::size_t d = std::strlen(p.dir);
    const std::size_t f = std::strlen(p.file);
    std::memcpy(p.dir + d, p.file, f);
    p.dir[d + f] = cpath_detail::directory_separator(p);
    p.dir[d + f + 1] = '\0';
    p.file[0] = '\0';
    cpath_detail::rebuild_path(p);
    cpa_applycase(p);
    return true;
}
