// Arbitrary bytes as a host file: open, list every member, extract every
// member to memory, close (which rewrites older forms).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ccompressfile.h"
#include "platform.h"

namespace {

int quiet_box(const char*, const char*, unsigned) { return platform::id_ok; }

// As the real file system, but a flush is enough: the files are scratch.
bool flush_only(std::FILE* file) { return std::fflush(file) == 0; }

const CcfFileOps& fuzz_ops() {
    static CcfFileOps ops = [] {
        CcfFileOps o = ccf_standardfileops();
        o.flushsync = flush_only;
        return o;
    }();
    return ops;
}

std::string scratch_path;

void remove_scratch() {
    std::remove((scratch_path + "/input.exe").c_str());
    std::remove((scratch_path + "/fuzz.err").c_str());
    ::rmdir(scratch_path.c_str());
}

const std::string& scratch_dir() {
    static const std::string dir = [] {
        std::string d = "/tmp/fuzz_ccompressfile-" + std::to_string(::getpid());
        scratch_path = d;
        platform::make_directory(d.c_str());
        platform::set_executable_path(d + "/fuzz.exe");
        platform::set_message_box_sink(quiet_box);
        std::atexit(remove_scratch);
        return d;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = scratch_dir() + "/input.exe";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return 0;
    }
    const bool written = std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written) {
        return 0;
    }
    auto archive = std::make_unique<CCompressFile>();
    archive->reporterrors = 0;
    archive->fileops = &fuzz_ops();
    if (ccf_open(*archive, path.c_str(), CcfOpenMode::existing) == ccf_ok) {
        // Sizes in member order, taken in one walk over the slots.
        std::vector<std::uint32_t> sizes;
        for (std::int32_t slot = 0; slot < ccf_maxentries; ++slot) {
            if (archive->entries[slot]) {
                sizes.push_back(archive->entries[slot]->originalsize);
            }
        }
        std::vector<char> line(64 + 32768);
        std::vector<char> name(32768 + 1);
        std::int32_t listed = 0;
        for (; ccf_getfileinfo(*archive, listed + 1, line.data(), line.size()) == ccf_ok; ++listed) {
            if (static_cast<std::size_t>(listed) >= sizes.size() ||
                ccf_getfilename(*archive, listed + 1, name.data(), name.size()) != ccf_ok) {
                __builtin_trap();  // listed but not counted or not named
            }
            // Larger members are refused by the engine at once.
            const std::uint32_t capacity = sizes[static_cast<std::size_t>(listed)] > 65536 ? 65536 : sizes[static_cast<std::size_t>(listed)];
            std::vector<std::uint8_t> out(std::size_t{capacity} + 1);
            ccf_extractfiletomemory(*archive, name.data(), out.data(), capacity);
            // By position into a stream, for members small enough to decode quickly.
            if (sizes[static_cast<std::size_t>(listed)] <= 65536) {
                if (std::FILE* sink = std::fopen("/dev/null", "wb")) {
                    ccf_extractfiletostream(*archive, listed + 1, sink);
                    std::fclose(sink);
                }
            }
        }
        if (static_cast<std::size_t>(listed) != sizes.size()) {
            __builtin_trap();
        }
    }
    if (archive->isopen != 0) {
        ccf_close(*archive);
    }
    return 0;
}
