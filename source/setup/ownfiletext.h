// What the program says when its own file, which carries the archive, cannot
// be opened: a path too long for the program to hold is not a damaged
// download, and an unknown path is never shown as an empty name.
#pragma once

#include <cstdint>
#include <string>

// The message for a failed open of the program's own file at path (empty when
// the system did not tell it), with the system's error number behind the
// failure: the plain "corrupted" text when nothing better is known.
std::string text_own_file_unusable(const std::string& path, std::int32_t oserror);
