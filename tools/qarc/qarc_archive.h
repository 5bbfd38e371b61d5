// What the archive commands share.
#pragma once

#include <cstdint>
#include <string>

#include "ccompressfile.h"

// Prints "qarc: PATH: <result text> (<code>)" on standard error; returns 1.
int qarc_archive_failure(const std::string& path, std::int32_t code);

// Opens an archive for reading without ever changing the file: a rewrite that
// opening an older form prepares is abandoned at once. The tool reports
// failures itself, so the archive's own reports are switched off.
bool qarc_open_unchanged(CCompressFile& archive, const std::string& path);
