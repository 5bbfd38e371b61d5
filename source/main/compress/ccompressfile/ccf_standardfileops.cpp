/*
 * Builds the CcfFileOps table for the real file system: each entry is a thin wrapper over a C
 * stdio call or a platform helper. ccf_standardfileops hands out this one static table, and
 * CCompressFile's constructor points fileops at it.
 */
#include "ccompressfile.h"
#include "platform_files.h"
#include "platform_names.h"

namespace {

std::FILE* standard_open(const char* path, const char* mode) { return std::fopen(path, mode); }
int standard_close(std::FILE* file) { return std::fclose(file); }
// With an element size of 1, fread returns a byte count, which may fall short at the end of the
// file or on an error.
std::size_t standard_read(void* buffer, std::size_t count, std::FILE* file) {
    return std::fread(buffer, 1, count, file);
}
std::size_t standard_write(const void* buffer, std::size_t count, std::FILE* file) {
    return std::fwrite(buffer, 1, count, file);
}
int standard_seek(std::FILE* file, long offset, int origin) { return std::fseek(file, offset, origin); }
long standard_tell(std::FILE* file) { return std::ftell(file); }
// Replaces what stands at `to`, also where the C library's rename would refuse.
int standard_rename(const char* from, const char* to) { return platform::replace_name(from, to) ? 0 : -1; }
int standard_remove(const char* path) { return std::remove(path); }
bool standard_flushsync(std::FILE* file) { return platform::flush_and_sync(file); }
std::FILE* standard_createnew(const char* path) { return platform::create_new_file(path); }

// Aggregate initialisation assigns by position, so the order here must follow the member order of
// CcfFileOps.
const CcfFileOps standard_ops = {standard_open, standard_close, standard_read, standard_write,
                                 standard_seek, standard_tell,  standard_rename, standard_remove,
                                 standard_flushsync, standard_createnew};

}  // namespace

const CcfFileOps& ccf_standardfileops() { return standard_ops; }
