// Helpers of the floppy tests: scratch directories, diskette images and boot
// sectors.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include "test_process.h"
#include <vector>

namespace floppy_test {

constexpr std::size_t sector = 512;

// A boot sector with the fields the classification reads. Spelled out byte by
// byte, apart from boot_sector_format.h, so that a wrong offset there shows.
inline std::vector<std::uint8_t> boot_sector(std::uint8_t descriptor, std::uint16_t total,
                                             std::uint16_t per_track, std::uint16_t heads) {
    std::vector<std::uint8_t> bytes(sector, 0);
    bytes[0] = 0xEB;
    bytes[1] = 0x3C;
    bytes[2] = 0x90;
    bytes[11] = 0x00;  // 512 bytes per sector
    bytes[12] = 0x02;
    bytes[19] = static_cast<std::uint8_t>(total);
    bytes[20] = static_cast<std::uint8_t>(total >> 8);
    bytes[21] = descriptor;
    bytes[24] = static_cast<std::uint8_t>(per_track);
    bytes[25] = static_cast<std::uint8_t>(per_track >> 8);
    bytes[26] = static_cast<std::uint8_t>(heads);
    bytes[27] = static_cast<std::uint8_t>(heads >> 8);
    bytes[510] = 0x55;
    bytes[511] = 0xAA;
    return bytes;
}

inline std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// An image of total sectors whose boot sector is boot and whose other sectors
// carry their own number in every byte pair, so that misplaced data shows.
inline void write_image(const std::string& path, const std::vector<std::uint8_t>& boot, std::size_t total) {
    std::vector<std::uint8_t> bytes(total * sector);
    for (std::size_t s = 1; s < total; ++s) {
        for (std::size_t i = 0; i < sector; i += 2) {
            bytes[s * sector + i] = static_cast<std::uint8_t>(s);
            bytes[s * sector + i + 1] = static_cast<std::uint8_t>(s >> 8);
        }
    }
    std::copy(boot.begin(), boot.end(), bytes.begin());
    write_file(path, bytes);
}

// A FAT12 1.44 MB image made by mkfs.fat.
inline void make_fat_image(const std::string& path) {
    std::filesystem::remove(path);
    const std::string command = "mkfs.fat -C '" + path + "' 1440 >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "mkfs.fat (dosfstools) must be installed: " << command;
    ASSERT_EQ(std::filesystem::file_size(path), 1474560U);
}

// A scratch directory of its own for each test, removed afterwards.
class ScratchDir {
public:
    ScratchDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("qfloppy-") + std::to_string(test_process::id()) + "-" + info->test_suite_name() +
                           "-" + info->name();
        for (char& c : name) {
            if (c == '/') {
                c = '_';
            }
        }
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Bytes that differ from sector to sector and from run to run of a pattern.
inline std::vector<std::uint8_t> pattern(std::size_t size, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 9) * 13);
    }
    return bytes;
}

}  // namespace floppy_test
