// The vendor's packer: the lh5 compressor, the block framer and the writers of
// archives and setup images that the setup program reads. Never shipped inside
// the setup program itself.
//
// Failures: an operation that can fail for its input returns false and puts a
// sentence for the user in its std::string& error (the input's fault, no
// system code: the packer works in memory); the streaming encoder, whose
// failures are its source's or sink's, returns false and leaves the reason to
// them. Operations that cannot fail return their result. Nothing is reported;
// an exception (memory running out, or one thrown by a caller's source, sink
// or progress, on whichever thread) reaches the caller unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "setup_image_format.h"

// Called now and then during long work with the input bytes dealt with so far.
using PckProgress = std::function<void(std::size_t done, std::size_t total)>;

// How hard the lh5 encoder works. normal walks hash chains and parses
// once more, at least cost, after its quick parse; best searches a binary
// tree of the window's strings deep for the longest matches and parses again
// under the codes of its previous parse while that makes the stream smaller,
// and keeps the normal level's encoding of a stretch where that one is
// smaller, so it is never larger. Both beat jlha's -lh5- in size; best takes
// about three times as long for some 0.8 % less.
enum class PckLevel { normal, best };

// The lh5 bit stream of size bytes (8 KB window, matches of 3 to 256 bytes,
// static Huffman blocks of at most 65,535 symbols, codes of at most 16 bits).
// Empty input gives an empty stream. Stretches of a large input are encoded
// on all cores; the stream is the same whatever their number.
std::vector<std::uint8_t> pck_compresslh5(const std::uint8_t* data, std::size_t size,
                                          const PckProgress& progress = {}, PckLevel level = PckLevel::normal);

// Takes up to size bytes of input into buffer and returns their number: 0 at
// the input's end, -1 on a failure, which stops the encoder.
using PckSource = std::function<long long(std::uint8_t* buffer, std::size_t size)>;
// Takes the next bytes of output; false on a failure, which stops the encoder.
using PckSink = std::function<bool(const std::uint8_t* data, std::size_t size)>;

// What went through pck_compresslh5_stream.
struct PckStreamTotals {
    std::uint64_t size = 0;         // input bytes
    std::uint32_t crc = 0;          // their CRC-32
    std::uint64_t payloadsize = 0;  // stream bytes
    std::uint32_t payloadcrc = 0;   // their CRC-32
};

// The stream pck_compresslh5 makes of everything source gives, handed to
// sink as it is made, in memory that does not grow with the input: a few
// stretches of 1 MiB, their matches and parses, and the finished bits of
// stretches that wait for an earlier one. expected is the input's size when
// known (the progress's total; a small input keeps to one thread). source,
// sink and progress are called from the encoder's threads, one call at a
// time. False when source or sink failed.
bool pck_compresslh5_stream(const PckSource& source, const PckSink& sink, PckStreamTotals& totals,
                            std::uint64_t expected = 0, const PckProgress& progress = {},
                            PckLevel level = PckLevel::normal);

// One long-form block: method 3 with an lh5 payload, or method 2 with the bytes
// stored when compression does not make the payload smaller. 17-byte header:
// method, CRC-32 of the data, size, CRC-32 of the payload, payload length.
std::vector<std::uint8_t> pck_makeblock(const std::uint8_t* data, std::size_t size,
                                        const PckProgress& progress = {}, PckLevel level = PckLevel::normal);

// No archive time known (archive times themselves come from ccf_timefromdate).
constexpr std::uint32_t pck_notime = 0xFFFFFFFF;

struct PckMember {
    std::string name;                   // stored as given, 1 to 32,767 bytes
    std::vector<std::uint8_t> data;     // the member's original bytes
    std::uint32_t time = pck_notime;    // archive time
    std::uint32_t utctime = pck_notime; // archive time plus the writer's bias
    std::uint32_t attributes = 0x20;
};

// A host file with an archive appended: host bytes, one long-form block per
// member in the given order, the "TeCMP4" directory and trailer, and, when
// crctrailer is set, the "TeCRCL" whole-file CRC. False with a message in
// error when the members cannot form an archive (names, count, 2 GiB limit).
bool pck_makearchive(const std::vector<std::uint8_t>& host, const std::vector<PckMember>& members,
                     bool crctrailer, std::vector<std::uint8_t>& out, std::string& error,
                     const PckProgress& progress = {}, PckLevel level = PckLevel::normal);

// Diskette geometry of the setup image (setup_image_format.h): 80 cylinders
// of 18,432 bytes.
constexpr std::size_t pck_tracksize = setup_image_format::track_size;
constexpr std::size_t pck_trackcount = setup_image_format::cylinders;
constexpr std::size_t pck_disksize = setup_image_format::disk_size;
// The largest track record the reading side can hold.
constexpr std::size_t pck_maxtrackrecord = setup_image_format::largest_record;

// A setup image of a raw 1.44 MB diskette: "TeCompDisk", 80 records of a u32
// length and one long-form block of the cylinder's bytes, then the CRC-32 of
// all 1,474,560 bytes. The tracks are compressed on all cores. False with a
// message when the input is not exactly 1,474,560 bytes.
bool pck_makeimage(const std::uint8_t* disk, std::size_t size, std::vector<std::uint8_t>& out,
                   std::string& error, const PckProgress& progress = {}, PckLevel level = PckLevel::normal);

// Decodes a setup image back to the raw diskette, checking the signature,
// every record's length and block, and the final CRC. False with a message
// naming the first fault; out is then not a diskette.
bool pck_readimage(const std::uint8_t* image, std::size_t size, std::vector<std::uint8_t>& out,
                   std::string& error, const PckProgress& progress = {});
