/*
 * Writes the image either through a fresh temporary file made beside the target or straight into a
 * device or FIFO opened in place. create sorts the target into a kind and refuses the unusable
 * ones, write appends, and commit flushes, closes and, for a temporary file, renames it over the
 * target. Every failure goes through fail, which sets error and problem together. discard closes
 * the stream, removes any temporary file and drops its removal on signal; create and the
 * destructor call it too.
 */
#include "disketteimagefile.h"

#include <cerrno>
#include <cstdio>

#include "platform_errors.h"
#include "platform_files.h"
#include "platform_names.h"
#include "platform_process.h"

namespace {

// The folder a fresh file beside path is made in, as the user would name it.
std::string folder_of(const std::string& path) {
    const bool windows = platform::native_path_style() == platform::PathStyle::windows;
    const std::size_t cut = path.find_last_of(windows ? "\\/:" : "/");
    // A Windows drive colon also ends the folder, so "C:x.img" gives "C:". A leading separator is
    // kept, so "/x.img" gives "/". "a/b.img" gives "a", and a bare name gives ".".
    if (cut == std::string::npos) {
        return ".";
    }
    return cut == 0 || (windows && path[cut] == ':') ? path.substr(0, cut + 1) : path.substr(0, cut);
}

}  // namespace

DisketteImageFile::~DisketteImageFile() {
    discard();
}

bool DisketteImageFile::fail(const std::string& name, const std::string& reason, int code) {
    error = code;
    problem = name + ": " + reason;
    return false;
}

bool DisketteImageFile::create(const std::string& target) {
    // A stream or temporary file left by an earlier create is closed and removed before the new
    // target is looked at.
    discard();
    error = 0;
    problem.clear();
    if (target.empty()) {
        return fail("(no name)", platform::error_text(ENOENT), ENOENT);
    }
    // Names this system never lets a file take are refused before the build.
    if (const int refused = platform::system_refuses_image_target(target.c_str()); refused != 0) {
        return fail(target, platform::error_text(refused), refused);
    }
    const platform::OutputTarget output = platform::output_target(target);
    // name_ keeps the user's spelling for messages; target_ is the resolved path that receives the
    // bytes.
    name_ = target;
    target_ = output.path;
    switch (output.kind) {
    case platform::OutputKind::unusable:
        return fail(target, platform::error_text(output.error), output.error);
    case platform::OutputKind::folder:
        return fail(target, "is a folder", 0);
    case platform::OutputKind::device_folder:
        return fail(target, "no such device; no image file is made among the system's devices", 0);
    case platform::OutputKind::other:
        return fail(target, "is neither an ordinary file, a character device nor a FIFO", 0);
    case platform::OutputKind::in_place:
        // A device or FIFO leaves temporary_ empty, which commit reads as "nothing to rename" and
        // discard as "nothing to remove".
        errno = 0;
        file_ = platform::open_in_place(target_.c_str());
        return file_ != nullptr || fail(target, platform::error_text(errno != 0 ? errno : EIO), errno);
    case platform::OutputKind::file:
        // Only an existing plain file gets these checks; a new name goes straight to creation.
        if (platform::same_file(platform::executable_path().c_str(), target_.c_str())) {
            return fail(target, "is this setup program itself; it is not replaced", 0);
        }
        if (output.read_only) {
            return fail(target, "is read-only; it is not replaced", 0);
        }
        break;
    case platform::OutputKind::new_name:
        break;
    }
    errno = 0;
    file_ = platform::create_file_beside(target_.c_str(), ".tmp", temporary_);
    if (file_ == nullptr) {
        temporary_.clear();
        const int code = errno != 0 ? errno : EIO;
        // The file is made in the folder; its rights are what failed.
        return fail(folder_of(target_), platform::error_text(code), code);
    }
    // The temporary file is registered for removal on a signal; commit or discard forgets the
    // slot.
    signal_slot_ = platform::remove_on_signal(temporary_);
    return true;
}

bool DisketteImageFile::write(const void* data, std::size_t size) {
    if (file_ == nullptr) {
        return fail(name_, platform::error_text(EBADF), EBADF);
    }
    errno = 0;
    // A short count from fwrite is a failure; an errno still 0 is reported as EIO.
    if (std::fwrite(data, 1, size, file_) != size) {
        const int code = errno != 0 ? errno : EIO;
        return fail(name_, platform::error_text(code), code);
    }
    return true;
}

bool DisketteImageFile::commit() {
    if (file_ == nullptr) {
        return fail(name_, platform::error_text(EBADF), EBADF);
    }
    errno = 0;
    // A device or FIFO takes the bytes as they come; only a fresh file must
    // reach the disk before its rename.
    const bool synced = temporary_.empty() ? std::fflush(file_) == 0 : platform::flush_and_sync(file_);
    // errno is read after each step, since fclose may overwrite the sync's code; a sync failure's
    // own code wins.
    const int sync_error = errno;
    const bool closed = std::fclose(file_) == 0;
    const int close_error = errno;
    // The stream is gone even when a step failed, so the discard below only removes the temporary
    // file.
    file_ = nullptr;
    if (!synced || !closed) {
        const int code = !synced && sync_error != 0 ? sync_error : close_error != 0 ? close_error : EIO;
        discard();
        return fail(name_, platform::error_text(code), code);
    }
    if (!temporary_.empty()) {
        int code = 0;
        if (!platform::replace_name(temporary_, target_)) {
            code = errno;
            discard();
            return fail(name_, platform::error_text(code), code);
        }
        // temporary_ is cleared only after the rename succeeds, so the destructor never removes
        // the committed target.
        temporary_.clear();
        platform::forget_on_signal(signal_slot_);
        signal_slot_ = -1;
    }
    return true;
}

void DisketteImageFile::discard() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temporary_.empty()) {
        std::remove(temporary_.c_str());
        temporary_.clear();
    }
    platform::forget_on_signal(signal_slot_);
    signal_slot_ = -1;
}
