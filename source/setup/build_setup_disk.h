// The disk build's core: the setup image (archive member 1 of the program's
// own file) decompressed cylinder by cylinder onto a 1.44 MB diskette, or
// into a diskette or CD image file. It is told where to write and reports
// through a sink, so the wizard's window (TFMainform::BuildDisk) and the
// unattended mode run the same build.
#pragma once

#include <string>

// Where a build writes.
struct DiskTarget {
    enum class Kind { drive_letter, device, image_file };
    Kind kind = Kind::drive_letter;
    char letter = '\0';  // drive_letter: 'A' or 'B' ('\0' opens no drive)
    std::string path;    // device: its node; image_file: the file (".iso": a CD image)

    static DiskTarget drive(char letter) { return {Kind::drive_letter, letter, {}}; }
    static DiskTarget device_node(const std::string& node) { return {Kind::device, '\0', node}; }
    static DiskTarget image(const std::string& file) { return {Kind::image_file, '\0', file}; }
};

// What a build tells its caller, and how it learns that it is to stop.
class BuildSink {
public:
    virtual ~BuildSink() = default;
    // The progress bar's position, 0 to 100 (0 again when the build ends).
    virtual void show_progress(int percent) = 0;
    // Once per cylinder, after its progress: the caller's chance to handle
    // its events, where a stop may be asked for.
    virtual void dispatch() = 0;
    // Read at the top of each cylinder and at the end: the current cylinder
    // is always finished.
    virtual bool stop_requested() const = 0;
    // A failure, in the wizard's words (caption "Error").
    virtual void show_error(const std::string& text) = 0;
    // A track that did not decode to a whole track; the engine has reported it.
    virtual void decoding_failed() = 0;
};

// True when the whole diskette was written, read back where it went to a
// drive, and its CRC matched; false after a failure (shown through sink) or
// a stop. The image file is replaced only once complete.
bool build_setup_disk(const DiskTarget& target, BuildSink& sink);
