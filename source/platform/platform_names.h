// What stands at a name on disk, and files made fresh there: the archive
// writes every file under a new name and renames it into place, so that it
// never writes through a link or into a device, and never leaves half a file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform.h"
#include "platform_errors.h"

namespace platform {

// The kind of what stands at a name; a link is reported as a link, not followed.
enum class NameKind : std::uint8_t {
    missing,    // nothing, or it cannot be looked at
    file,       // an ordinary file
    link,       // a symbolic link
    directory,
    special,    // a device, FIFO, socket or anything else
};
NameKind name_kind(const char* path);

// Creates a new, empty file for binary writing with the permissions any new
// file gets. Never opens an existing name and never follows a link there.
// nullptr when it cannot be made; the system's reason is then in errno.
std::FILE* create_new_file(const char* path);

// Creates a fresh file beside target with create (create_new_file unless a
// test stands in), named "." + target's file name + "." + six random
// characters + suffix, the name cut so that it stays within 255 bytes.
// nullptr when none could be made (errno tells why); name holds the path of
// the file made.
using NewFileCreator = std::FILE* (*)(const char* path);
std::FILE* create_file_beside(const char* target, const char* suffix, std::string& name,
                              NewFileCreator create = create_new_file);

// True when the name `other` (not followed when it is a link) is the file
// that `path` leads to.
bool same_file(const char* path, const char* other);

// Gives an open stream's file the permissions and the owner of the file at
// `from`. False, with the reason in errno, when either cannot be given.
bool copy_mode_and_owner(std::FILE* file, const char* from);

// Opens an ordinary file for appending text, creating it when missing. Never
// follows a link at the name, and never opens (or waits on) a directory,
// device or FIFO there. nullptr when refused; the reason is then in errno.
std::FILE* open_for_append(const char* path);

// What an output name that the user gave stands for. One rule for every
// output: a link is followed to its final target; an ordinary file or a new
// name gets a fresh file beside it, renamed in when complete; a character
// device or FIFO is written in place; anything else is refused.
enum class OutputKind : std::uint8_t {
    new_name,       // nothing there yet
    file,           // an ordinary file
    in_place,       // a character device or FIFO
    folder,         // refused
    device_folder,  // a name among the system's devices that is no device: refused
    other,          // a block device, socket or the like: refused
    unusable,       // cannot be looked at, or a link that leads nowhere (error tells)
};
struct OutputTarget {
    OutputKind kind = OutputKind::unusable;
    std::string path;        // the name that receives the data (a link's final target)
    bool read_only = false;  // an ordinary file that may not be written
    int error = 0;           // the system's reason for unusable
};
OutputTarget output_target(const std::string& name);

// Opens an in_place target for writing as it stands: never created, never
// truncated. nullptr with the reason in errno.
std::FILE* open_in_place(const char* path);

// A stream that takes any number of bytes and keeps none.
std::FILE* open_null_sink();

// Why a diskette image may never be written to `path` on this system, found
// before anything is written: one of the codes above or an errno value (a
// folder: EISDIR); 0 when the system sees nothing against it.
int system_refuses_image_target(const char* path);

}  // namespace platform
