// File times and attributes, of a file named by its path or of an open
// stream's file.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform.h"

namespace platform {

// Sets creation (where the system keeps one), access and modification time of
// an existing file to one local wall-clock time. False when any step fails.
bool set_file_time(const char* path, const LocalTime& local);

// Windows file attribute bits the archive stores.
constexpr std::uint32_t attribute_readonly = 0x01;
constexpr std::uint32_t attribute_hidden = 0x02;
constexpr std::uint32_t attribute_system = 0x04;
constexpr std::uint32_t attribute_directory = 0x10;
constexpr std::uint32_t attribute_archive = 0x20;
constexpr std::uint32_t attribute_normal = 0x80;

// Gives the file these attribute bits. On POSIX only the read-only bit has a
// meaning: set, it clears the write permission bits; clear, it restores the
// owner's write bit (and group/other as the umask allows).
bool set_file_attributes(const char* path, std::uint32_t attributes);

// Sets the access and modification time (and creation time where the system
// keeps one) of an open stream's file, flushing the stream first.
bool set_file_time(std::FILE* file, const LocalTime& local);

// Gives an open stream's file these attribute bits, as set_file_attributes does.
bool set_file_attributes(std::FILE* file, std::uint32_t attributes);

}  // namespace platform
