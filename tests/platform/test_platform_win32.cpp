/*
 * Checks the Windows platform layer against the system's own answers. It covers the path style,
 * the program's path, the time-zone bias, name and file checks, file times and attributes, byte
 * locks, flushing, run-time lookups of system functions and their fallbacks, code-page checks on
 * paths and TEMP, and replacing a file held open. The fixture gives each case a fresh directory,
 * which is emptied before and after the case. OlderWindows installs a lookup filter that finds
 * nothing, for as long as the object lives, so a case can drive the fallbacks that a system
 * without the later functions would take.
 */
#include "platform.h"
#include "platform_file_times.h"
#include "platform_files.h"
#include "platform_names.h"
#include "platform_win32.h"
#include "test_process.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <io.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class PlatformWin32 : public ::testing::Test {
protected:
    void SetUp() override {
        // The name joins the process id and the test's name, so concurrent processes and different
        // cases never share a directory; remove_all first clears whatever an earlier run left
        // under the same name.
        dir_ = fs::temp_directory_path() / ("qplat-" + std::to_string(test_process::id()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // Hidden, system and read-only bits set by a case are reset to normal before the directory
        // is removed.
        for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
            ::SetFileAttributesA(entry.path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        fs::remove_all(dir_);
    }
    // Narrow strings, because the cases pass them to the ANSI (A) functions and to the platform
    // layer as char pointers.
    std::string path(const char* name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

// Turns a UTC file time into local wall-clock fields: first shifted to local file time, then split
// into year, month, day and so on; the conversions' results are not checked.
SYSTEMTIME local_time_of(const FILETIME& utc) {
    FILETIME local{};
    SYSTEMTIME wall{};
    ::FileTimeToLocalFileTime(&utc, &local);
    ::FileTimeToSystemTime(&local, &wall);
    return wall;
}

}  // namespace

TEST(PlatformWin32Style, PathStyleIsWindows) {
    EXPECT_EQ(platform::native_path_style(), platform::PathStyle::windows);
}

TEST(PlatformWin32Style, ExecutablePathIsThisModule) {
    const std::string own = platform::executable_path();
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(fs::path(own).filename().string(), "test_platform.exe");
    EXPECT_TRUE(fs::is_regular_file(own));
    // The second character is the colon of a drive letter, as in a path beginning with a letter
    // and a colon.
    EXPECT_EQ(own[1], ':') << own;  // a drive path, as the module name is reported
}

// Bias is in minutes, positive west of UTC, and the result is in seconds: standard is (300 + 0) *
// 60 = 18000, daylight is (300 - 60) * 60 = 14400, unknown uses the standard figure, and an
// invalid id gives 0.
TEST(PlatformWin32Style, TimeZoneBiasFromTheZoneInformation) {
    TIME_ZONE_INFORMATION zone{};
    zone.Bias = 300;  // five hours behind UTC
    zone.StandardBias = 0;
    zone.DaylightBias = -60;
    struct Case {
        DWORD id;
        std::int32_t seconds;
    } cases[] = {
        {TIME_ZONE_ID_STANDARD, 18000},
        {TIME_ZONE_ID_DAYLIGHT, 14400},
        {TIME_ZONE_ID_UNKNOWN, 18000},  // a zone that keeps no daylight time
        {TIME_ZONE_ID_INVALID, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::timezone_bias_of(c.id, zone), c.seconds) << c.id;
    }
    // East of UTC the bias is negative: -330 * 60 = -19800.
    zone.Bias = -330;  // five and a half hours ahead
    zone.StandardBias = 0;
    EXPECT_EQ(platform::timezone_bias_of(TIME_ZONE_ID_UNKNOWN, zone), -19800);
    // The standard bias is added before scaling: (-330 + 15) * 60 = -18900.
    zone.StandardBias = 15;
    EXPECT_EQ(platform::timezone_bias_of(TIME_ZONE_ID_STANDARD, zone), -18900);
}

TEST(PlatformWin32Style, BiasReadAtStartIsWhatTheClocksDiffer) {
    SYSTEMTIME utc{};
    SYSTEMTIME local{};
    ::GetSystemTime(&utc);
    ::GetLocalTime(&local);
    FILETIME u{};
    FILETIME l{};
    ::SystemTimeToFileTime(&utc, &u);
    ::SystemTimeToFileTime(&local, &l);
    const auto ticks = [](const FILETIME& f) {
        return static_cast<long long>((static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime);
    };
    // FILETIME counts 100-ns ticks, so dividing by 10,000,000 gives seconds; UTC minus local keeps
    // the sign convention of the bias (positive west).
    const long long seconds = (ticks(u) - ticks(l)) / 10000000;
    // Whole minutes apart, the odd second of the two readings rounded away.
    const long long minutes = (seconds + (seconds >= 0 ? 30 : -30)) / 60;
    EXPECT_EQ(platform::timezone_bias(), minutes * 60);
}

TEST_F(PlatformWin32, NamesOnDisk) {
    std::ofstream(path("plain.txt")) << "x";
    std::ofstream(path("hidden.txt")) << "x";
    std::ofstream(path("system.txt")) << "x";
    ASSERT_TRUE(::SetFileAttributesA(path("hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(::SetFileAttributesA(path("system.txt").c_str(), FILE_ATTRIBUTE_SYSTEM));
    fs::create_directory(dir_ / "sub");
    EXPECT_TRUE(platform::name_exists(path("plain.txt").c_str()));
    EXPECT_TRUE(platform::name_exists(path("hidden.txt").c_str()));
    EXPECT_TRUE(platform::name_exists(path("sub").c_str()));
    EXPECT_FALSE(platform::name_exists(path("none").c_str()));
    EXPECT_TRUE(platform::ordinary_file_exists(path("plain.txt").c_str()));
    // Hidden and system files count as names that exist but not as ordinary files; neither do
    // directories or missing names.
    EXPECT_FALSE(platform::ordinary_file_exists(path("hidden.txt").c_str()));
    EXPECT_FALSE(platform::ordinary_file_exists(path("system.txt").c_str()));
    EXPECT_FALSE(platform::ordinary_file_exists(path("sub").c_str()));
    EXPECT_FALSE(platform::ordinary_file_exists(path("none").c_str()));
    EXPECT_TRUE(platform::make_directory(path("made").c_str()));
    // Making a directory that already exists still succeeds; a file holding the name makes it
    // fail.
    EXPECT_TRUE(platform::make_directory(path("made").c_str()));  // already there
    EXPECT_FALSE(platform::make_directory(path("plain.txt").c_str()));
}

TEST_F(PlatformWin32, OnlyDiskFilesAreReadable) {
    std::ofstream(path("plain.txt")) << "x";
    fs::create_directory(dir_ / "sub");
    EXPECT_TRUE(platform::is_readable(path("plain.txt").c_str()));
    EXPECT_FALSE(platform::is_readable(path("sub").c_str()));
    EXPECT_FALSE(platform::is_readable(path("none").c_str()));
    // NUL can be opened but is a device, so is_readable accepts only files on disk.
    EXPECT_FALSE(platform::is_readable("NUL"));  // a device opens, but is no file
}

TEST_F(PlatformWin32, FileTimeIsTheLocalWallClock) {
    const std::string file = path("timed");
    std::ofstream(file) << "x";
    // The fields are local wall-clock time, in the order year, month, day, hour, minute, second;
    // they are read back through local_time_of and must match field for field.
    ASSERT_TRUE(platform::set_file_time(file.c_str(), {2002, 4, 29, 22, 8, 0}));
    const HANDLE h = ::CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME written{};
    FILETIME accessed{};
    ASSERT_TRUE(::GetFileTime(h, nullptr, &accessed, &written));
    ::CloseHandle(h);
    const SYSTEMTIME wall = local_time_of(written);
    EXPECT_EQ(wall.wYear, 2002);
    EXPECT_EQ(wall.wMonth, 4);
    EXPECT_EQ(wall.wDay, 29);
    EXPECT_EQ(wall.wHour, 22);
    EXPECT_EQ(wall.wMinute, 8);
    EXPECT_EQ(wall.wSecond, 0);
    // The last access time is set to the same instant as the last write time.
    EXPECT_EQ(accessed.dwLowDateTime, written.dwLowDateTime);
    EXPECT_EQ(accessed.dwHighDateTime, written.dwHighDateTime);
    EXPECT_FALSE(platform::set_file_time(path("none").c_str(), {2002, 4, 29, 22, 8, 0}));
    // A month of 13 cannot form a date, so the call fails instead of writing anything.
    EXPECT_FALSE(platform::set_file_time(file.c_str(), {2002, 13, 29, 22, 8, 0}));  // no such month
}

TEST_F(PlatformWin32, AttributesAreTheSystemsOwn) {
    const std::string file = path("ro");
    std::ofstream(file) << "x";
    ASSERT_TRUE(platform::set_file_attributes(file.c_str(), platform::attribute_readonly |
                                                              platform::attribute_archive));
    // Only the two chosen bits are compared, since the system may add others of its own.
    EXPECT_EQ(::GetFileAttributesA(file.c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE),
              DWORD{FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE});
    ASSERT_TRUE(platform::set_file_attributes(file.c_str(), platform::attribute_normal));
    EXPECT_EQ(::GetFileAttributesA(file.c_str()) & FILE_ATTRIBUTE_READONLY, 0U);
    EXPECT_FALSE(platform::set_file_attributes(path("none").c_str(), platform::attribute_archive));
}

TEST_F(PlatformWin32, UnlockingTheFirstByte) {
    const std::string file = path("locked");
    std::FILE* stream = std::fopen(file.c_str(), "w+b");
    ASSERT_NE(stream, nullptr);
    std::fputs("data", stream);
    std::fflush(stream);
    // With no lock held, unlocking still reports success.
    EXPECT_TRUE(platform::unlock_first_byte(stream));  // nothing locked: nothing to do

    // The stream's own handle, reached through its CRT descriptor, takes the lock that
    // unlock_first_byte must release.
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    ASSERT_TRUE(::LockFile(handle, 0, 0, 1, 0));
    const HANDLE other = ::CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    // While the first handle holds byte 0, a second handle cannot lock it; once the byte is
    // unlocked, it can.
    EXPECT_FALSE(::LockFile(other, 0, 0, 1, 0));
    EXPECT_TRUE(platform::unlock_first_byte(stream));
    EXPECT_TRUE(::LockFile(other, 0, 0, 1, 0));
    ::UnlockFile(other, 0, 0, 1, 0);
    ::CloseHandle(other);
    std::fclose(stream);
}

TEST_F(PlatformWin32, FlushAndSync) {
    const std::string file = path("synced");
    std::FILE* stream = std::fopen(file.c_str(), "wb");
    ASSERT_NE(stream, nullptr);
    std::fputs("written", stream);
    EXPECT_TRUE(platform::flush_and_sync(stream));
    // Seven bytes, the length of "written", are on disk before the stream is closed.
    EXPECT_EQ(fs::file_size(file), 7U);
    std::fclose(stream);
}

TEST_F(PlatformWin32, ShellOpenOfAMissingFileFails) {
    EXPECT_FALSE(platform::shell_open(path("missing.pdf").c_str()));
}

namespace {

// An older Windows, as far as run-time lookups go: none of them finds anything.
bool nothing_later(const char*, const char*) { return false; }

struct OlderWindows {
    // Every lookup made while this object lives is refused; the destructor removes the filter
    // again.
    OlderWindows() { platform::set_system_function_filter(nothing_later); }
    ~OlderWindows() { platform::set_system_function_filter(nullptr); }
};

}  // namespace

TEST(PlatformWin32Lookup, FindsWhatTheSystemHasAndNothingElse) {
    EXPECT_NE(platform::system_function("kernel32.dll", "GetVersion"), nullptr);
    // uxtheme.dll need not be loaded already; the lookup loads it.
    EXPECT_NE(platform::system_function("uxtheme.dll", "SetWindowTheme"), nullptr);  // loaded on demand
    EXPECT_EQ(platform::system_function("kernel32.dll", "NoSuchFunctionAnywhere"), nullptr);
    EXPECT_EQ(platform::system_function("no-such-library.dll", "GetVersion"), nullptr);
    OlderWindows older;
    // Under the filter, even a function the system has is not found.
    EXPECT_EQ(platform::system_function("kernel32.dll", "GetVersion"), nullptr);
}

TEST(PlatformWin32Lookup, WithoutTheLaterFunctionsTheFallbacksTakeOver) {
    OlderWindows older;
    // No console to attach: output stays where it was (nowhere, for a window).
    EXPECT_FALSE(platform::attach_parent_console());
    // No visual styles: nothing to switch off, and the bar colour works as it is.
    EXPECT_FALSE(platform::switch_off_visual_style(nullptr));
}

TEST_F(PlatformWin32, AttributesOfAFreshFileWithoutSetFileInformationByHandle) {
    struct Case {
        std::uint32_t attributes;
        DWORD expected;
    } cases[] = {
        {platform::attribute_readonly | platform::attribute_hidden, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN},
        {platform::attribute_system | platform::attribute_archive, FILE_ATTRIBUTE_SYSTEM},
        {0, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = path(("fresh" + std::to_string(n++)).c_str());
        // Files made by create_new_file keep their names, so set_file_attributes can fall back to
        // setting attributes by name.
        std::FILE* file = platform::create_new_file(name.c_str());
        ASSERT_NE(file, nullptr);
        {
            OlderWindows older;  // the attributes go by the name the file was made under
            EXPECT_TRUE(platform::set_file_attributes(file, c.attributes));
        }
        std::fclose(file);
        // The archive bit is the system's to set on a write.
        constexpr DWORD chosen = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
        EXPECT_EQ(::GetFileAttributesA(name.c_str()) & chosen, c.expected) << name;
    }
    // A stream made elsewhere has no name known here: refused, not guessed.
    const std::string other = path("other");
    std::FILE* file = std::fopen(other.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    {
        OlderWindows older;
        // The fallback refuses a stream it did not create, and the file stays writable.
        EXPECT_FALSE(platform::set_file_attributes(file, platform::attribute_readonly));
    }
    std::fclose(file);
    EXPECT_EQ(::GetFileAttributesA(other.c_str()) & FILE_ATTRIBUTE_READONLY, 0U);
}

TEST_F(PlatformWin32, TempThatTheCodePageCannotHoldTakesItsShortForm) {
    const char* kept = std::getenv("TEMP");
    const std::string before = kept != nullptr ? kept : "";
    const std::wstring folder = dir_.wstring() + L"\\\u0141ukasz";  // "Łukasz"
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    // Both the process environment and the CRT's copy are set, since getenv reads the CRT's copy.
    ASSERT_TRUE(::SetEnvironmentVariableW(L"TEMP", folder.c_str()));
    ASSERT_EQ(::_wputenv((L"TEMP=" + folder).c_str()), 0);
    std::string lossy;
    // Ł has no form in the ANSI code page, so the exact conversion must fail here.
    ASSERT_FALSE(platform::exact_ansi_text(folder.c_str(), lossy));

    platform::exact_temp_variable();
    const char* temp = std::getenv("TEMP");
    ASSERT_NE(temp, nullptr);
    const std::string now = temp;
    ::_putenv(("TEMP=" + before).c_str());
    ::SetEnvironmentVariableA("TEMP", before.c_str());
    // The same folder by its short name: never "Lukasz", a best-fit name of another.
    EXPECT_EQ(now.find("Lukasz"), std::string::npos) << now;
    const DWORD attributes = ::GetFileAttributesA(now.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << now;
    EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0U);
    // 32768 wide characters is the longest path Windows allows.
    std::vector<wchar_t> full(32768);
    std::vector<wchar_t> now_wide(32768);
    ASSERT_GT(::MultiByteToWideChar(CP_ACP, 0, now.c_str(), -1, now_wide.data(), static_cast<int>(now_wide.size())),
              0);
    ASSERT_GT(::GetLongPathNameW(now_wide.data(), full.data(), static_cast<DWORD>(full.size())), 0U);
    // The short name TEMP now holds, converted back and expanded to its long form, must name the
    // very folder with Ł.
    EXPECT_EQ(std::wstring(full.data()), folder);
}

TEST(PlatformWin32Names, WhyAPathHasNoFormInTheCodePage) {
    // 300 characters exceed the 255 limit, and as no such file exists there is no short name to
    // fall back on.
    const std::wstring long_name = L"C:\\" + std::wstring(300, L'x') + L"\\setup.exe";  // no such file: no short form
    const std::wstring polish = L"C:\\no-such-\u0141\u00f3d\u017a\\setup.exe";
    struct Case {
        std::wstring path;
        std::string problem;
    } cases[] = {
        {long_name, "is longer than 255 characters"},
        {polish, "has characters that the system's code page cannot hold"},
        {L"C:\\plain\\setup.exe", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::ansi_path_problem(c.path.c_str(), platform::longest_program_path), c.problem);
    }
    EXPECT_EQ(platform::own_module_path_problem(platform::longest_program_path), "");
}
namespace {

// A file held open without sharing, as a viewer holds its document: replacing
// it fails as "in use", which the manual's message tells apart from a refusal.
TEST_F(PlatformWin32, ReplacingAFileInUseSaysItIsBusy) {
    std::ofstream(path("open.pdf")) << "old";
    std::ofstream(path("fresh.tmp")) << "new";
    const HANDLE held = ::CreateFileA(path("open.pdf").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // errno is cleared first, so EBUSY can only come from replace_name.
    errno = 0;
    EXPECT_FALSE(platform::replace_name(path("fresh.tmp"), path("open.pdf")));
    EXPECT_EQ(errno, EBUSY);
    ::CloseHandle(held);
    // Once the holding handle is closed, the same replacement succeeds.
    EXPECT_TRUE(platform::replace_name(path("fresh.tmp"), path("open.pdf")));
}

}  // namespace
