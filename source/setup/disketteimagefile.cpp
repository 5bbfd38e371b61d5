#include "disketteimagefile.h"

#include <cerrno>
#include <cstdio>

#include "platform_files.h"
#include "platform_names.h"

DisketteImageFile::~DisketteImageFile() {
    discard();
}

bool DisketteImageFile::create(const std::string& target) {
    discard();
    target_ = target;
    // Names this system never lets a file take are refused before the build.
    if (const int refused = platform::system_refuses_image_target(target.c_str()); refused != 0) {
        error = refused;
        return false;
    }
    errno = 0;
    file_ = platform::create_file_beside(target.c_str(), ".tmp", temporary_);
    if (file_ == nullptr) {
        error = errno != 0 ? errno : EIO;
        temporary_.clear();
    }
    return file_ != nullptr;
}

bool DisketteImageFile::write(const void* data, std::size_t size) {
    if (file_ == nullptr) {
        error = EBADF;
        return false;
    }
    if (std::fwrite(data, 1, size, file_) != size) {
        error = errno != 0 ? errno : EIO;
        return false;
    }
    return true;
}

bool DisketteImageFile::commit() {
    if (file_ == nullptr) {
        error = EBADF;
        return false;
    }
    errno = 0;
    const bool synced = platform::flush_and_sync(file_);
    const int sync_error = errno;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!synced || !closed) {
        error = sync_error != 0 ? sync_error : EIO;
        discard();
        return false;
    }
    if (!platform::replace_name(temporary_, target_, error)) {
        discard();
        return false;
    }
    temporary_.clear();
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
}
