// fsync and rename, interposed at link time (-Wl,--wrap=fsync,--wrap=rename):
// a test sees the order of the calls and can stage a failure of either.
#pragma once

#include <string>
#include <vector>

namespace wrapped_file_calls {

extern std::vector<std::string> calls;  // "fsync PATH" and "rename FROM TO", in order
extern int fsync_failure;               // errno to fail with; 0: pass through
extern int rename_failure;

}  // namespace wrapped_file_calls
