// CCompress: the decompression engine. One run turns one compressed block
// (method byte, short or long form, stored or lh5 payload) back into the
// original bytes, from memory or a file stream to memory or a file stream,
// announcing start, progress and end through three virtual operations.
//
// One block's decoding, in order (each operation in the file of its name):
//
//  1. The caller names input and output: ccm_setinputmemory or
//     ccm_setinputfile, then ccm_setoutputmemory or ccm_setoutputfile, and
//     with a member whose directory entry carries method, size and CRC,
//     ccm_setexternalheader first. ccm_decompressmemory, ccm_decompressfile
//     and ccm_decompressfiletomemory call the two setters and the run.
//  2. ccm_decompress1 is the run (ccm_run with ccm_decodelzh). It clears
//     result and progress, calls ccm_onstart and allocates the window:
//     8192 bytes, or for a file output the ring that lh5 decoding fills. It
//     reads the frame: the method byte, then the 17-byte long-form header
//     (methods 2 and 3) or the 8-byte trailer of the short form, or takes
//     both from the external header. It refuses an original size above
//     outcapacity, and in the long form checks the CRC-32 of the payload
//     before it writes anything. A stored payload is copied through the
//     window in chunks.
//  3. ccm_decodelzh decodes an lh5 payload in chunks of 8192 bytes. The
//     run state (ccm::RunState, ccm_runstate.h) holds the bit input, the
//     codes' tables and the match carried from one chunk into the next;
//     ccm_startlzh makes it for the run and starts the bit input
//     (ccm_startbits; the reader itself is ccm_bitreader.h, with
//     ccm_fillbits and ccm_loadinput for the payload's last bytes and for
//     file input), and the run frees it at its end. ccm_decodechunk decodes
//     a run of whole chunks at a time straight into a memory output, or
//     into the ring behind 8192 bytes of history; then each chunk in turn is
//     written, added to outcrc and announced with ccm_onprogress when the
//     whole percentage changes (ccm::decode_payload, which the reference
//     decoder shares, one chunk per run).
//  4. ccm_decodechunk takes symbols from ccm_decodesymbol (ccm_decodesymbol.h).
//     When a Huffman block is used up, ccm_readblockheader reads the next
//     header: the 16-bit symbol count (ccm_takebits), the code-length code
//     (ccm_readsmalllengths), the literal/length lengths (ccm_readlitlengths,
//     decoding them with ccm::take_symbol) and the distance code
//     (ccm_readsmalllengths again); ccm_buildtable turns each set of lengths
//     into a lookup table and trees (the literal/length one only when a
//     symbol needs it), and ccm_buildfasttables derives the fast loop's
//     tables from the lengths; while a block has them, ccm_decodesymbol
//     decodes from them too. A literal is one output byte; a match
//     symbol is followed by ccm_decodedistance (ccm_decodedistance.h) and
//     copies from up to 8192 bytes back, a match that does not fit the chunk
//     carrying over into the next one. While a block has fast tables and
//     enough payload is at hand, a fast loop in ccm_decodechunk does the
//     same without per-symbol checks.
//  5. After the last chunk the run compares the CRC-32 of the output with
//     the stored one, leaves a file input after the block, sets outlength,
//     announces 100, frees the window, calls ccm_onend and passes a failure
//     to ccm_reporterror. ccm_resulttext gives each result's text.
//
// reference/ holds the lh5 decoding as it was before the fast loop, for the
// tests and fuzzers that compare the two.
//
// Failures. Every operation that can fail returns a result code, a signed
// 16-bit value from the enum below, 0 (ccm_ok) for success, and leaves the
// same code in the engine's result field: the setters set it (ccm_ok, or
// ccm_invalidoption for a memory setting they refuse), and a run clears it
// when it starts and sets it once when it ends. ccm_setexternalheader and
// ccm_clearexternalheader cannot fail and leave result alone. A failing
// setter or run also passes the code to ccm_reporterror, which reports it
// to err_report when reporterrors is 1 and returns it unchanged. Callers may
// read either the returned code or result; nothing throws.
#pragma once

#include <cstdint>
#include <cstdio>

// Result codes; ccm_resulttext() gives their texts.
enum : std::int16_t {
    ccm_ok = 0,              // "No error"
    ccm_badtable = 1,        // "Bad table"
    ccm_nomemory = 2,        // "Not enough memory"
    ccm_notenoughlength = 3, // "Not enough length"
    ccm_failedcrc = 4,       // "Failed CRC"
    ccm_invalidoption = 5,   // "Invalid option"
    ccm_writeerror = 6,      // "Error writing": the output file refused bytes
};

// Kinds of input and output (inkind, outkind).
enum : std::int32_t {
    ccm_kindmemory = 1,
    ccm_kindfile = 2,
};

// An output capacity without limit: the only one a file output may have, and
// one a memory output may not.
constexpr std::uint32_t ccm_unlimitedcapacity = 0xFFFFFFFF;

// The text of a result code ("Unknown error" outside the table).
const char* ccm_resulttext(std::int16_t result);

class CCompress {
public:
    CCompress();
    virtual ~CCompress() = default;
    CCompress(const CCompress&) = delete;
    CCompress& operator=(const CCompress&) = delete;

    // Events; empty here. Progress is in percent and lastpercent.
    virtual void ccm_onstart() {}
    virtual void ccm_onprogress() {}
    virtual void ccm_onend() {}

    // Results of the last operation and run.
    std::int16_t result = 0;
    // The cause behind result when its text alone would mislead (a block cut
    // short reports "Failed CRC"); null otherwise. Cleared once
    // ccm_reporterror has passed it on.
    const char* resultdetail = nullptr;
    std::int16_t percent = 0;
    std::int16_t lastpercent = 0;
    std::uint32_t outlength = 0;            // original size of the last block checked
    std::uint32_t incrc = 0;                // CRC-32 of the payload bytes the run read
    std::uint32_t outcrc = 0;               // CRC-32 of the bytes the run wrote

    // Input and output, set by the setters; buffers and streams are the caller's.
    std::FILE* infile = nullptr;
    std::FILE* outfile = nullptr;
    const std::uint8_t* inbase = nullptr;
    std::uint8_t* outbase = nullptr;
    std::uint8_t reporterrors = 1;          // 1: a failing run goes to err_report
    std::int32_t inkind = 0;                // ccm_kindmemory or ccm_kindfile
    std::int32_t outkind = 0;               // ccm_kindmemory or ccm_kindfile
    std::int32_t inoffset = 0;              // -1: the file's current position
    std::int32_t outoffset = 0;             // -1: the file's current position
    std::int32_t inlength = 0;              // -1: up to the end of the file
    std::uint32_t outcapacity = 0;          // ccm_unlimitedcapacity: no limit

    // External header, set by ccm_setexternalheader.
    std::uint32_t extsize = 0;              // original size
    std::int32_t extmethod = 0;             // method (low byte)
    std::uint32_t extcrc = 0;               // output CRC-32
    std::uint8_t external = 0;              // 1: the mode is on

    // The decoding state (bit input, tables, pending match) is not here: it
    // belongs to the run that decodes an lh5 payload (ccm::RunState).
};

// Setters; the memory ones refuse an offset or length of -1 or below (and
// a capacity of ccm_unlimitedcapacity) with ccm_invalidoption and a report.
std::int16_t ccm_setinputmemory(CCompress& c, const void* base, std::int32_t offset, std::int32_t length);
std::int16_t ccm_setoutputmemory(CCompress& c, void* base, std::int32_t offset, std::uint32_t capacity);
std::int16_t ccm_setinputfile(CCompress& c, std::FILE* file, std::int32_t offset, std::int32_t length);
std::int16_t ccm_setoutputfile(CCompress& c, std::FILE* file, std::int32_t offset, std::uint32_t capacity);
void ccm_setexternalheader(CCompress& c, std::int32_t method, std::uint32_t originalsize, std::uint32_t outputcrc);
void ccm_clearexternalheader(CCompress& c);

// One run; returns result.
std::int16_t ccm_decompress1(CCompress& c);

// Entry points: input setter, output setter, run.
std::int16_t ccm_decompressfile(CCompress& c, std::FILE* in, std::FILE* out, std::int32_t inoffset,
                                std::int32_t inlength, std::int32_t outoffset, std::uint32_t outcapacity);
std::int16_t ccm_decompressfiletomemory(CCompress& c, std::FILE* in, void* out, std::int32_t inoffset,
                                        std::int32_t inlength, std::int32_t outoffset,
                                        std::uint32_t outcapacity);
std::int16_t ccm_decompressmemory(CCompress& c, const void* in, void* out, std::int32_t inoffset,
                                  std::int32_t inlength, std::int32_t outoffset, std::uint32_t outcapacity);

// Passes a failure to err_report when reporterrors is 1; returns result.
std::int16_t ccm_reporterror(CCompress& c, const char* module, std::int32_t line);
