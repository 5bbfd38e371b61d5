// Link-time stand-in for open(2) (-Wl,--wrap=open): the program's own calls
// of open for one chosen path fail with EACCES, as for a user without
// permission on the device; every other call goes to the system.
#pragma once

#include <string>

namespace floppy_test {

// The path whose direct opening is refused; empty: none.
extern std::string refused_open_path;

}  // namespace floppy_test
