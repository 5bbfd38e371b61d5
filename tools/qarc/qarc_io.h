// File input and output of the packing commands, and their progress line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads a whole file. False with a message in error.
bool qarc_readinput(const std::string& path, std::vector<std::uint8_t>& data, std::string& error);

// Writes data to a temporary file beside path and renames it into place only
// when every byte is on disk, so path is never left half written. False with
// a message in error; the temporary file is then gone.
bool qarc_writeoutput(const std::string& path, const std::vector<std::uint8_t>& data, std::string& error);

// A one-line percentage on standard error, shown only when it is a terminal.
class QarcProgress {
public:
    explicit QarcProgress(std::string label);
    ~QarcProgress();
    QarcProgress(const QarcProgress&) = delete;
    QarcProgress& operator=(const QarcProgress&) = delete;
    void set_label(std::string label);
    void update(std::size_t done, std::size_t total);

private:
    std::string label_;
    bool terminal_;
    int shown_ = -1;
    bool drawn_ = false;
};
