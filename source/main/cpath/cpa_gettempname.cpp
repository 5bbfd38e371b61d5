/*
 * Sets file to a random ".tmp" name not already present in dir, updating path; false after 256
 * names that were all taken.
 */
#include "cpath_internal.h"
#include "err_report.h"

bool cpa_gettempname(CPath& p) {
    if (!cpath_detail::find_fresh_name(p)) {
        err_report("..\\source\\main\\cpath\\cpa_gettempname", 30, "Failure to generate random name.");
        return false;
    }
    return true;
}
