// What the archive commands share.
#pragma once

#include <cstdint>
#include <string>

#include "ccompressfile.h"

// Prints "qarc: PATH: <result text> (<code>)" on standard error, followed by
// the system's reason when the archive knows one; returns 1.
int qarc_archive_failure(const std::string& path, const CCompressFile& archive);

// Opens an archive for reading without ever changing the file: an older form
// prepares no rewrite. Refuses what is not an ordinary file or block device,
// and a file that holds no archive. The tool reports failures itself, so the
// archive's own reports are switched off. False after printing the reason.
bool qarc_open_archive(CCompressFile& archive, const std::string& path, CcfLocation& location);
