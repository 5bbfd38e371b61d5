// Runs of the engine: block forms and methods, result codes with their
// reports, progress events, setters, external-header mode and file streams.
#include <gtest/gtest.h>

#include "test_process.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine_test_support.h"
#include "err_report.h"
#include "err_report_fixture.h"
#include "platform.h"

namespace fs = std::filesystem;

namespace {

// Records every event with the progress fields as the event sees them.
struct Event {
    // The event's letter; percent and lastpercent are copied from the engine at the moment the
    // event fires.
    char kind;  // 's' start, 'p' progress, 'e' end
    int percent;
    int lastpercent;
    bool operator==(const Event&) const = default;
};

// Appends one Event per callback, so a test can compare the whole start, progress and end sequence
// at once.
class RecordingEngine : public CCompress {
public:
    std::vector<Event> events;
    void ccm_onstart() override { events.push_back({'s', percent, lastpercent}); }
    void ccm_onprogress() override { events.push_back({'p', percent, lastpercent}); }
    void ccm_onend() override { events.push_back({'e', percent, lastpercent}); }
};

// Lets gtest print events as s(0,0) in failure messages.
std::ostream& operator<<(std::ostream& os, const Event& e) {
    return os << e.kind << '(' << e.percent << ',' << e.lastpercent << ')';
}

// An lh5 payload whose every byte is `value` (single-symbol literal code).
Bytes constant_payload(std::uint32_t count, std::uint8_t value) {
    Lh5Writer w;
    std::uint32_t left = count;
    do {
        // At most 65,536 symbols per block. The uint16_t cast turns 65,536 into 0, and a block
        // count of 0 stands for 65,536 symbols (see DecodingStopsSoonAfterThePayloadEnds). So
        // 18432 gives one block of 18432, and 70000 gives 65,536 plus 4464.
        const std::uint32_t n = std::min<std::uint32_t>(left, 65536);
        w.block(std::uint16_t(n), Lh5Writer::full_code_length_code(), Lh5Code::only(value), Lh5Code::only(0));
        left -= n;
    } while (left > 0);
    return w.bits.bytes();
}

using err_report_test::boxes;

// The reporter's fixture: a scratch directory with the stand-in executable
// whose error log the runs write, and the message boxes captured.
class EngineRun : public err_report_test::ErrReport {
protected:
    // Returns the whole error log the runs write in the scratch directory, or an empty string when
    // no run has written one yet.
    std::string log() const {
        const fs::path p = dir_ / "setup.err";
        if (!fs::exists(p)) {
            return {};
        }
        // Text mode: the log's line ends are the platform's.
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string path(const char* name) const { return (dir_ / name).string(); }
};

// Codes 0 to 6 map to their texts in order; 7 and any negative code both give Unknown error.
TEST(ResultText, EveryCodeHasItsText) {
    const char* const texts[] = {"No error", "Bad table", "Not enough memory", "Not enough length",
                                 "Failed CRC", "Invalid option", "Error writing"};
    for (std::int16_t code = 0; code < 7; ++code) {
        EXPECT_STREQ(ccm_resulttext(code), texts[code]);
    }
    EXPECT_STREQ(ccm_resulttext(7), "Unknown error");
    EXPECT_STREQ(ccm_resulttext(-1), "Unknown error");
}

TEST_F(EngineRun, AllFourMethodsAndBothForms) {
    const Bytes original = make_mixed(20000, 21);
    const Bytes payload = literal_payload(original);
    for (const Bytes& block : blocks_of_every_method(original, payload)) {
        const DecodeResult r = decode_memory(block, std::uint32_t(original.size()));
        EXPECT_EQ(r.result, ccm_ok) << "method " << int(block[0]);
        EXPECT_TRUE(r.output == original) << "method " << int(block[0]);
    }
}

// Failures that leave the output untouched.
struct UntouchedCase {
    const char* name;
    Bytes block;
    std::uint32_t capacity;
    std::int16_t result;
};

std::vector<UntouchedCase> untouched_cases() {
    const Bytes original = make_text(3000, 22);
    Bytes badpayloadcrc = frame_long(2, original, original);
    // The case's name takes this byte as part of the stored payload CRC; the frame is otherwise
    // valid.
    badpayloadcrc[9] ^= 1;
    Bytes method4 = frame_long(2, original, original);
    // Copied before the method byte changes, so these are the first 16 bytes of a valid long-form
    // block, which the case expects to be too few for the long header.
    Bytes header16(method4.begin(), method4.begin() + 16);
    // 4 lies past the methods 0 to 3 that blocks_of_every_method covers, and an unknown method
    // ends as Failed CRC.
    method4[0] = 4;
    Bytes method255 = frame_short(0, original, original);
    method255[0] = 255;
    return {
        {"method_4", method4, 4000, ccm_failedcrc},
        {"method_255", method255, 4000, ccm_failedcrc},
        {"long_form_16_bytes", header16, 4000, ccm_failedcrc},
        {"short_form_8_bytes", {0, 1, 2, 3, 4, 5, 6, 7}, 4000, ccm_failedcrc},
        {"empty_block", {}, 4000, ccm_failedcrc},
        {"payload_crc_wrong", badpayloadcrc, 4000, ccm_failedcrc},
        {"stored_payload_longer_than_size",
         frame_long_raw(2, crc32_of(original), 100, original), 4000, ccm_failedcrc},
        {"stored_payload_shorter_than_size",
         frame_long_raw(2, crc32_of(original), 3500, original), 4000, ccm_failedcrc},
        {"stored_size_0_with_payload", frame_long_raw(2, 0, 0, original), 4000, ccm_failedcrc},
        {"short_stored_size_mismatch", [&] {
             Bytes b = frame_short(0, original, original);
             // Flips a bit near the end of the short-form block, where the case name puts the
             // stored size. A capacity of 8000 leaves room above 3000, so only the mismatch can
             // fail the run, not the capacity check.
             b[b.size() - 4] ^= 0x10;
             return b;
         }(), 8000, ccm_failedcrc},
        {"size_above_capacity", frame_long(3, original, constant_payload(3000, 'a')), 2999,
         ccm_notenoughlength},
        {"stored_size_above_capacity", frame_short(0, original, original), 2999, ccm_notenoughlength},
    };
}

// Each case runs with reporting on. It must add exactly one report and one message box naming its
// result, and leave all capacity bytes at 0xEE. The log checks then find both result texts with
// the engine's reported location and module.
TEST_F(EngineRun, FailuresBeforeOutputLeaveItUntouched) {
    for (const auto& c : untouched_cases()) {
        boxes.clear();
        const std::uint32_t before = err_report_count();
        const DecodeResult r = decode_memory(c.block, c.capacity, true);
        EXPECT_EQ(r.result, c.result) << c.name;
        EXPECT_EQ(r.output, Bytes(c.capacity, 0xEE)) << c.name;
        EXPECT_EQ(err_report_count(), before + 1) << c.name;
        ASSERT_EQ(boxes.size(), 1u) << c.name;
        EXPECT_NE(boxes[0].find(ccm_resulttext(c.result)), std::string::npos) << c.name << ": " << boxes[0];
    }
    const std::string text = log();
    EXPECT_NE(text.find("Failed CRC at line 296."), std::string::npos) << text;
    EXPECT_NE(text.find("Not enough length at line 296."), std::string::npos) << text;
    EXPECT_NE(text.find("Module:  ..\\source\\main\\compress\\ccompress\\ccm_decompress1\n"), std::string::npos)
        << text;
}

// A block that fails for another reason than a CRC keeps the result Failed
// CRC, and the report and the log line say the cause; a CRC that fails is
// reported without one.
TEST_F(EngineRun, FailedCrcReportsNameTheCause) {
    // The failing cases build on the same 3000 text bytes. cut.bin holds a stored long block
    // without its last 100 bytes, so it ends inside the payload.
    const Bytes original = make_text(3000, 22);
    Bytes badpayloadcrc = frame_long(2, original, original);
    badpayloadcrc[9] ^= 1;
    Bytes method4 = frame_long(2, original, original);
    const Bytes header16(method4.begin(), method4.begin() + 16);
    method4[0] = 4;
    const Bytes truncated = frame_long(2, original, original);
    write_whole_file(path("cut.bin"), Bytes(truncated.begin(), truncated.end() - 100));
    struct Case {
        const char* name;
        Bytes block;       // from memory; empty with a file input
        std::int32_t fileoffset;
        const char* cause; // null: the report is "Failed CRC" alone
    };
    const Case cases[] = {
        {"empty_block", {}, 0, "the block has no method byte"},
        {"method_4", method4, 0, "unknown method byte"},
        {"long_form_16_bytes", header16, 0, "the block header is cut short"},
        {"short_form_8_bytes", {0, 1, 2, 3, 4, 5, 6, 7}, 0, "the block is shorter than its frame"},
        {"stored_payload_longer_than_size", frame_long_raw(2, crc32_of(original), 100, original), 0,
         "the stored payload's length is not the original size"},
        {"file_ends_inside_payload", {}, 0, "the input ends inside the payload"},
        {"file_offset_below_zero", {}, -2, "the input file cannot be positioned at the block"},
        {"payload_crc_wrong", badpayloadcrc, 0, nullptr},
    };
    for (const Case& c : cases) {
        boxes.clear();
        const std::string name = c.name;
        // The file_ cases read cut.bin. At offset 0 the input ends inside the payload; at -2 the
        // stream cannot be positioned at the block.
        if (name.rfind("file_", 0) == 0) {
            std::FILE* in = std::fopen(path("cut.bin").c_str(), "rb");
            ASSERT_NE(in, nullptr);
            Bytes out(4000);
            CCompress engine;
            EXPECT_EQ(ccm_decompressfiletomemory(engine, in, out.data(), c.fileoffset, std::int32_t(truncated.size()),
                                                 0, 4000),
                      ccm_failedcrc)
                << name;
            std::fclose(in);
        } else {
            EXPECT_EQ(decode_memory(c.block, 4000, true).result, ccm_failedcrc) << name;
        }
        ASSERT_EQ(boxes.size(), 1u) << name;
        // A case with a cause puts it in parentheses after Failed CRC, in both the log and the
        // box; a plain CRC mismatch has neither.
        const std::string text = c.cause == nullptr ? "Failed CRC at line 296."
                                                    : std::string("Failed CRC (") + c.cause + ") at line 296.";
        const std::string logged = log();
        EXPECT_NE(logged.find(text), std::string::npos) << name << ": " << logged;
        if (c.cause != nullptr) {
            EXPECT_NE(boxes[0].find(c.cause), std::string::npos) << name << ": " << boxes[0];
        } else {
            // No parenthesis at all tells the plain CRC failure apart from the ones that name a
            // cause.
            EXPECT_EQ(boxes[0].find('('), std::string::npos) << name << ": " << boxes[0];
        }
        std::error_code ignored;
        // The log is removed after each case, so the next case's find sees only its own line.
        fs::remove(dir_ / "setup.err", ignored);
    }
}

// Capacity equal to the stored size is enough, for an lh5 block and for a stored one.
TEST_F(EngineRun, SizeEqualToCapacitySucceeds) {
    const Bytes original = make_text(3000, 23);
    const Bytes block = frame_long(3, Bytes(3000, 'a'), constant_payload(3000, 'a'));
    EXPECT_EQ(decode_memory(block, 3000).result, ccm_ok);
    EXPECT_EQ(decode_memory(frame_long(2, original, original), 3000).result, ccm_ok);
}

// The output CRC can only be checked once every byte is written, so here the output already holds
// the decoded bytes.
TEST_F(EngineRun, OutputCrcMismatchIsFailedCrcWithOutputWritten) {
    const Bytes original(5000, 'm');
    Bytes block = frame_long(3, original, constant_payload(5000, 'm'));
    // Any bit of the stored output CRC would do; the payload itself stays intact.
    block[1] ^= 0x80;  // stored output CRC
    const DecodeResult r = decode_memory(block, 5000);
    EXPECT_EQ(r.result, ccm_failedcrc);
    EXPECT_EQ(r.output, original);
    // A short-form payload that decodes to other bytes is caught only here.
    const DecodeResult s = decode_memory(frame_short(1, original, constant_payload(5000, 'n')), 5000);
    EXPECT_EQ(s.result, ccm_failedcrc);
    EXPECT_EQ(s.output, Bytes(5000, 'n'));
}

// With reporterrors at 0 a failing run adds no report and no box. At 1, the same failure adds
// exactly one, and the result stays in engine.result.
TEST_F(EngineRun, ReportsGoToTheReporterOnlyWhenSwitchedOn) {
    Bytes block = frame_long(3, Bytes(10, 'a'), constant_payload(10, 'a'));
    block[1] ^= 1;
    CCompress engine;
    Bytes out(10);
    const std::uint32_t before = err_report_count();
    engine.reporterrors = 0;
    EXPECT_EQ(ccm_decompressmemory(engine, block.data(), out.data(), 0, std::int32_t(block.size()), 0, 10),
              ccm_failedcrc);
    EXPECT_EQ(err_report_count(), before);
    EXPECT_TRUE(boxes.empty());
    engine.reporterrors = 1;
    EXPECT_EQ(ccm_decompressmemory(engine, block.data(), out.data(), 0, std::int32_t(block.size()), 0, 10),
              ccm_failedcrc);
    EXPECT_EQ(err_report_count(), before + 1);
    EXPECT_EQ(engine.result, ccm_failedcrc);
    // ccm_reporterror passes nothing on for success.
    engine.result = ccm_ok;
    EXPECT_EQ(ccm_reporterror(engine, "m", 1), ccm_ok);
    EXPECT_EQ(err_report_count(), before + 1);
}

// The payload starts with a block count of 1, then a 5-bit count of 31 code-length codes, more
// than the 19 that lh5 has, so the table is refused.
TEST_F(EngineRun, BadTableIsReported) {
    BitWriter b;
    b.put(1, 16);
    b.put(31, 5);
    const DecodeResult r = decode_memory(frame_long(3, Bytes(10, 'x'), b.bytes()), 10, true);
    EXPECT_EQ(r.result, ccm_badtable);
    EXPECT_NE(log().find("Bad table at line 296."), std::string::npos) << log();
}

// A -1 offset with memory input is reported as an invalid option by ccm_setinputmemory, yet the
// run goes on and decodes from offset 0.
TEST_F(EngineRun, InputOffsetMinusOneIsReportedThenDecodedFromZero) {
    const Bytes original = make_text(700, 24);
    const Bytes block = frame_long(2, original, original);
    CCompress engine;
    Bytes out(700);
    const std::uint32_t before = err_report_count();
    EXPECT_EQ(ccm_decompressmemory(engine, block.data(), out.data(), -1, std::int32_t(block.size()), 0, 700),
              ccm_ok);
    EXPECT_EQ(out, original);
    EXPECT_EQ(err_report_count(), before + 1);
    EXPECT_NE(log().find("Invalid option at line 20."), std::string::npos);
    EXPECT_NE(log().find("ccompress\\ccm_setinputmemory\n"), std::string::npos) << log();
}

// A -1 length or an unlimited capacity has no meaning for memory. The setter reports it and the
// run then fails on it, so two reports arrive, and the output is never touched.
TEST_F(EngineRun, MinusOneLengthOrCapacityFailsTheRunWithInvalidOption) {
    const Bytes block = frame_long(2, Bytes(5, 'a'), Bytes(5, 'a'));
    CCompress engine;
    Bytes out(5, 0xEE);
    std::uint32_t before = err_report_count();
    EXPECT_EQ(ccm_decompressmemory(engine, block.data(), out.data(), 0, -1, 0, 5), ccm_invalidoption);
    EXPECT_EQ(err_report_count(), before + 2);  // the setter, then the run
    before = err_report_count();
    EXPECT_EQ(ccm_decompressmemory(engine, block.data(), out.data(), 0, std::int32_t(block.size()), 0,
                                   ccm_unlimitedcapacity),
              ccm_invalidoption);
    EXPECT_EQ(err_report_count(), before + 2);
    EXPECT_NE(log().find("ccompress\\ccm_setoutputmemory\n"), std::string::npos) << log();
    EXPECT_EQ(out, Bytes(5, 0xEE));
    // The setters alone.
    EXPECT_EQ(ccm_setoutputmemory(engine, out.data(), -1, 5), ccm_invalidoption);
    EXPECT_EQ(ccm_setinputmemory(engine, block.data(), 0, 3), ccm_ok);
    EXPECT_EQ(engine.inkind, 1);
    EXPECT_EQ(engine.inlength, 3);
}

// The block sits 13 bytes into the input, with 9 stray bytes after it. The output lands at
// 50..950, leaving 50 bytes of 0xEE on each side, and outlength counts only the 900 decoded bytes,
// not the offset.
TEST_F(EngineRun, MemoryOffsetsPlaceInputAndOutput) {
    const Bytes original = make_text(900, 25);
    Bytes input(13, 0x55);
    const Bytes block = frame_long(3, original, literal_payload(original));
    input.insert(input.end(), block.begin(), block.end());
    input.insert(input.end(), 9, 0x66);
    Bytes out(1000, 0xEE);
    CCompress engine;
    EXPECT_EQ(ccm_decompressmemory(engine, input.data(), out.data(), 13, std::int32_t(block.size()), 50, 950),
              ccm_ok);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 50), Bytes(50, 0xEE));
    EXPECT_EQ(Bytes(out.begin() + 50, out.begin() + 950), original);
    EXPECT_EQ(Bytes(out.begin() + 950, out.end()), Bytes(50, 0xEE));
    EXPECT_EQ(engine.outlength, 900u);
}

// Progress: after each chunk when the whole percentage changes, then 100 once more.
struct ProgressCase {
    const char* name;
    Bytes block;
    std::vector<Event> events;
};

// Percentages are rounded to the nearest whole, per 8192-byte chunk: 8192/18432 gives 44.4, so 44;
// 16384/18432 gives 88.9, so 89. For 20000 bytes they are 40.96 and 81.92, so 41 and 82. A size of
// 0 gives one progress at 100 and ends with lastpercent 0. A bad CRC at size 0, or a size above
// the 20000 capacity, gives start and end only.
std::vector<ProgressCase> progress_cases() {
    const Bytes track(18432, 't');
    const Bytes stored = make_text(20000, 26);
    return {
        {"lh5_track", frame_long(3, track, constant_payload(18432, 't')),
         {{'s', 0, 0}, {'p', 44, 0}, {'p', 89, 44}, {'p', 100, 89}, {'p', 100, 100}, {'e', 100, 100}}},
        {"stored_20000", frame_long(2, stored, stored),
         {{'s', 0, 0}, {'p', 41, 0}, {'p', 82, 41}, {'p', 100, 82}, {'p', 100, 100}, {'e', 100, 100}}},
        {"short_stored_100", frame_short(0, Bytes(100, 1), Bytes(100, 1)),
         {{'s', 0, 0}, {'p', 100, 0}, {'p', 100, 100}, {'e', 100, 100}}},
        {"size_0", frame_long(3, {}, {}), {{'s', 0, 0}, {'p', 100, 0}, {'e', 100, 0}}},
        {"size_0_bad_crc", frame_long_raw(3, 1, 0, {}), {{'s', 0, 0}, {'e', 0, 0}}},
        {"capacity_fail", frame_long(3, Bytes(40000, 'a'), constant_payload(40000, 'a')),
         {{'s', 0, 0}, {'e', 0, 0}}},
    };
}

// The result is ignored on purpose here: failing cases are judged only by their event sequences.
TEST_F(EngineRun, EventsAndProgressSequence) {
    for (const auto& c : progress_cases()) {
        RecordingEngine engine;
        engine.reporterrors = 0;
        Bytes out(20000);
        ccm_decompressmemory(engine, c.block.data(), out.data(), 0, std::int32_t(c.block.size()), 0, 20000);
        EXPECT_EQ(engine.events, c.events) << c.name;
    }
}

// The bad block reframes the damaged payload (everything after the 17-byte long header) with the
// original's CRC and size. The frame stays consistent, and the failure comes from what the payload
// decodes to. Three rounds of failure then success show that a failed run leaves nothing behind
// that spoils the next.
TEST_F(EngineRun, EngineIsReusableAcrossRuns) {
    CCompress engine;
    engine.reporterrors = 0;
    const Bytes a = make_mixed(30000, 27);
    const Bytes block = frame_long(3, a, literal_payload(a));
    Bytes bad = block;
    bad[bad.size() / 2] ^= 0x40;
    bad = frame_long_raw(3, crc32_of(a), std::uint32_t(a.size()), Bytes(bad.begin() + 17, bad.end()));
    Bytes out(30000);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(ccm_decompressmemory(engine, bad.data(), out.data(), 0, std::int32_t(bad.size()), 0, 30000),
                  ccm_failedcrc);
        EXPECT_EQ(ccm_decompressmemory(engine, block.data(), out.data(), 0, std::int32_t(block.size()), 0, 30000),
                  ccm_ok);
        EXPECT_EQ(out, a);
    }
}

TEST_F(EngineRun, ExternalHeaderMode) {
    const Bytes original = make_text(12000, 28);
    const Bytes payload = literal_payload(original);
    CCompress engine;
    engine.reporterrors = 0;
    Bytes out(12000);
    // Method 1: the bare lh5 payload, trailing bytes ignored.
    Bytes bare = payload;
    bare.insert(bare.end(), 5, 0xAB);
    ccm_setexternalheader(engine, 0x101, 12000, crc32_of(original));  // only the low byte counts
    EXPECT_EQ(engine.extmethod, 1);
    EXPECT_EQ(ccm_decompressmemory(engine, bare.data(), out.data(), 0, std::int32_t(bare.size()), 0, 12000), ccm_ok);
    EXPECT_EQ(out, original);
    // Method 0: exactly extsize stored bytes.
    ccm_setexternalheader(engine, 0, 12000, crc32_of(original));
    std::fill(out.begin(), out.end(), 0);
    EXPECT_EQ(ccm_decompressmemory(engine, original.data(), out.data(), 0, 12000, 0, 12000), ccm_ok);
    EXPECT_EQ(out, original);
    // A stored CRC off by one bit fails a method 0 run that otherwise matches.
    ccm_setexternalheader(engine, 0, 12000, crc32_of(original) ^ 1);
    EXPECT_EQ(ccm_decompressmemory(engine, original.data(), out.data(), 0, 12000, 0, 12000), ccm_failedcrc);
    // A stored size beyond the block's length would read past the input.
    ccm_setexternalheader(engine, 0, 12000, crc32_of(original));
    std::fill(out.begin(), out.end(), 0xEE);
    EXPECT_EQ(ccm_decompressmemory(engine, original.data(), out.data(), 0, 11999, 0, 12000), ccm_failedcrc);
    EXPECT_EQ(out, Bytes(12000, 0xEE));
    // Method 3: the long header's method and size are ignored, its CRCs used.
    Bytes longblock = frame_long_raw(0, crc32_of(original), 77, payload);
    ccm_setexternalheader(engine, 3, 12000, 0);
    EXPECT_EQ(ccm_decompressmemory(engine, longblock.data(), out.data(), 0, std::int32_t(longblock.size()), 0,
                                   12000),
              ccm_ok);
    EXPECT_EQ(out, original);
    // Damaging the block at byte 10 makes the same external-mode run fail with Failed CRC.
    longblock[10] ^= 1;
    EXPECT_EQ(ccm_decompressmemory(engine, longblock.data(), out.data(), 0, std::int32_t(longblock.size()), 0,
                                   12000),
              ccm_failedcrc);
    // An unknown external method fails the same way an unknown method byte does.
    ccm_setexternalheader(engine, 9, 12000, 0);
    EXPECT_EQ(ccm_decompressmemory(engine, original.data(), out.data(), 0, 12000, 0, 12000), ccm_failedcrc);
    // Cleared, the block's own header counts again.
    ccm_clearexternalheader(engine);
    EXPECT_EQ(engine.external, 0);
    const Bytes framed = frame_long(3, original, payload);
    EXPECT_EQ(ccm_decompressmemory(engine, framed.data(), out.data(), 0, std::int32_t(framed.size()), 0, 12000),
              ccm_ok);
}

// Two blocks follow each other in one file after 3 lead bytes, with a '!' at the end. The first
// run must leave the input stream just past block a, and the second, given -1 offsets, continues
// from the current positions of both streams.
TEST_F(EngineRun, FileInputStandsAfterEachBlock) {
    const Bytes a = make_text(9000, 29);
    const Bytes b = make_random(5000, 30);
    const Bytes blocka = frame_long(3, a, literal_payload(a));
    const Bytes blockb = frame_short(0, b, b);
    Bytes file(3, 'h');
    file.insert(file.end(), blocka.begin(), blocka.end());
    file.insert(file.end(), blockb.begin(), blockb.end());
    file.push_back('!');
    write_whole_file(path("in.bin"), file);

    std::FILE* in = std::fopen(path("in.bin").c_str(), "rb");
    std::FILE* out = std::fopen(path("out.bin").c_str(), "wb");
    ASSERT_TRUE(in && out);
    CCompress engine;
    engine.reporterrors = 0;
    // Output offset 0 with unlimited capacity: the file output has no size limit.
    EXPECT_EQ(ccm_decompressfile(engine, in, out, 3, std::int32_t(blocka.size()), 0, ccm_unlimitedcapacity), ccm_ok);
    EXPECT_EQ(std::ftell(in), long(3 + blocka.size()));
    // The second block from the current positions of both streams.
    EXPECT_EQ(ccm_decompressfile(engine, in, out, -1, std::int32_t(blockb.size()), -1, ccm_unlimitedcapacity), ccm_ok);
    EXPECT_EQ(std::fgetc(in), '!');
    // After the run the engine holds the positions it took from the streams instead of -1: 3 plus
    // block a's length, and a's size for the output.
    EXPECT_EQ(engine.inoffset, std::int32_t(3 + blocka.size()));  // -1 replaced by the position
    EXPECT_EQ(engine.outoffset, std::int32_t(a.size()));
    std::fclose(in);
    std::fclose(out);
    Bytes expected = a;
    expected.insert(expected.end(), b.begin(), b.end());
    EXPECT_EQ(read_whole_file(path("out.bin")), expected);
}

// A -1 input length for a file means the block runs to the end of the file.
TEST_F(EngineRun, FileInputToMemoryAndLengthToTheEnd) {
    const Bytes a = make_mixed(50000, 31);
    write_whole_file(path("in.bin"), frame_long(2, a, a));
    std::FILE* in = std::fopen(path("in.bin").c_str(), "rb");
    Bytes out(50000);
    CCompress engine;
    EXPECT_EQ(ccm_decompressfiletomemory(engine, in, out.data(), 0, -1, 0, 50000), ccm_ok);
    EXPECT_EQ(out, a);
    std::fclose(in);
}

// The stored block lacks its last 100 bytes; the run fails before writing, so the output stays all
// 0xEE.
TEST_F(EngineRun, FileInputEndingInsideThePayloadFails) {
    const Bytes a = make_text(20000, 32);
    const Bytes block = frame_long(2, a, a);
    write_whole_file(path("in.bin"), Bytes(block.begin(), block.end() - 100));
    std::FILE* in = std::fopen(path("in.bin").c_str(), "rb");
    Bytes out(20000, 0xEE);
    CCompress engine;
    engine.reporterrors = 0;
    EXPECT_EQ(ccm_decompressfiletomemory(engine, in, out.data(), 0, std::int32_t(block.size()), 0, 20000),
              ccm_failedcrc);
    EXPECT_EQ(out, Bytes(20000, 0xEE));
    std::fclose(in);
    // Short form, stored: the trailer is missing too, so the header read fails.
    const Bytes shortblock = frame_short(0, a, a);
    write_whole_file(path("in2.bin"), Bytes(shortblock.begin(), shortblock.end() - 100));
    in = std::fopen(path("in2.bin").c_str(), "rb");
    EXPECT_EQ(ccm_decompressfiletomemory(engine, in, out.data(), 0, std::int32_t(shortblock.size()), 0, 20000),
              ccm_failedcrc);
    std::fclose(in);
}

// The output stream is opened read-only, so the engine's first write fails and the run ends with
// Error writing, which is logged.
TEST_F(EngineRun, WriteFailureIsErrorWriting) {
    const Bytes a = make_text(20000, 33);
    write_whole_file(path("in.bin"), frame_long(2, a, a));
    write_whole_file(path("out.bin"), {});
    std::FILE* in = std::fopen(path("in.bin").c_str(), "rb");
    std::FILE* out = std::fopen(path("out.bin").c_str(), "rb");  // refuses writes
    CCompress engine;
    EXPECT_EQ(ccm_decompressfile(engine, in, out, 0, -1, 0, ccm_unlimitedcapacity), ccm_writeerror);
    EXPECT_NE(log().find("Error writing at line 296."), std::string::npos) << log();
    std::fclose(in);
    std::fclose(out);
}

// Every case has one value below -1, so each run is refused before any read or write. Each setter
// alone refuses only its own out-of-range values, which the two checks after the run test
// separately.
TEST_F(EngineRun, MemoryOffsetsAndLengthsBelowMinusOneAreRefused) {
    const Bytes original = make_text(300, 34);
    Bytes input(4096, 0x11);
    const Bytes block = frame_long(2, original, original);
    input.insert(input.end(), block.begin(), block.end());
    const std::int32_t length = std::int32_t(block.size());
    struct Case {
        std::int32_t inoffset, inlength, outoffset;
    };
    // Offsets count from the block, which lies 4096 bytes into the input.
    for (const Case c : {Case{-2, length, 0}, Case{-4096, length, 0}, Case{INT32_MIN, length, 0},
                         Case{0, -2, 0}, Case{0, INT32_MIN, 0}, Case{0, length, -2},
                         Case{0, length, -4096}, Case{0, length, INT32_MIN}}) {
        SCOPED_TRACE(testing::Message() << c.inoffset << " " << c.inlength << " " << c.outoffset);
        Bytes out(8192, 0xEE);
        CCompress engine;
        engine.reporterrors = 0;
        // The output pointer lies inside a larger buffer, so that a write before it would show.
        std::uint8_t* base = out.data() + 4096;
        // The input pointer lies 4096 bytes into the input, at the block, so that
        // a read before it would show and the offsets that are not refused
        // reach the block.
        EXPECT_EQ(ccm_decompressmemory(engine, input.data() + 4096, base, c.inoffset, c.inlength, c.outoffset, 300),
                  ccm_invalidoption);
        EXPECT_EQ(out, Bytes(8192, 0xEE));
        EXPECT_EQ(ccm_setinputmemory(engine, input.data() + 4096, c.inoffset, c.inlength),
                  c.inoffset < -1 || c.inlength < -1 ? ccm_invalidoption : ccm_ok);
        EXPECT_EQ(ccm_setoutputmemory(engine, base, c.outoffset, 300),
                  c.outoffset < -1 ? ccm_invalidoption : ccm_ok);
    }
}

// An lh5 payload of "x" and then `zeros` zero bytes, each a 1-bit code of
// value 0, with its trailing zero bytes cut off: the reader supplies them.
Bytes payload_ending_in_implied_zeros(std::uint32_t zeros) {
    // Only byte 0 and 'x' get codes, one bit each. In canonical order 0 gets code 0, so every zero
    // byte adds one 0 bit and the stripped trailing zero bytes hide most of them.
    std::vector<int> lengths(256, 0);
    lengths[0] = 1;
    lengths['x'] = 1;
    Lh5Writer w;
    w.block(std::uint16_t(zeros + 1), Lh5Writer::full_code_length_code(), Lh5Code::of(lengths),
            Lh5Code::only(0));
    w.literal('x');
    for (std::uint32_t i = 0; i < zeros; ++i) {
        w.literal(0);
    }
    Bytes payload = w.bits.bytes();
    // Dropping the trailing zero bytes leaves the decoder to supply those bits past the payload's
    // end.
    while (!payload.empty() && payload.back() == 0) {
        payload.pop_back();
    }
    return payload;
}

TEST_F(EngineRun, AShortRunOfImpliedZeroBitsDecodesALongOneFails) {
    struct Case {
        std::uint32_t zeros;
        std::int16_t result;
    };
    // With up to 64 implied zero bits the run decodes correctly; with 80 or 5000 it fails, so the
    // reader supplies only a short run of zero bits past the payload.
    for (const Case c : {Case{8, ccm_ok}, Case{56, ccm_ok}, Case{64, ccm_ok}, Case{80, ccm_failedcrc},
                         Case{5000, ccm_failedcrc}}) {
        SCOPED_TRACE(c.zeros);
        Bytes original(1, 'x');
        original.resize(c.zeros + 1, 0);
        const Bytes payload = payload_ending_in_implied_zeros(c.zeros);
        // Even 5000 zeros fit in under 40 bytes, which shows the trailing bytes were cut off.
        ASSERT_LT(payload.size(), 40u);
        const DecodeResult r = decode_memory(frame_long(3, original, payload), c.zeros + 1);
        EXPECT_EQ(r.result, c.result);
        if (c.result == ccm_ok) {
            EXPECT_EQ(r.output, original);
        }
    }
}

// A block that claims nearly 4 GiB from a few bytes of payload: zero bits past
// the payload decode to endless blocks of zero bytes unless the run stops.
TEST_F(EngineRun, DecodingStopsSoonAfterThePayloadEnds) {
    Lh5Writer w;
    // A count of 0 means 65,536 symbols. The only literal-and-length symbol is 509, a match of
    // length 509 minus length_code_offset, 256. With distance code 0 that makes 65,536 × 256
    // bytes, 16 MiB per block.
    w.block(0, Lh5Writer::full_code_length_code(), Lh5Code::only(509), Lh5Code::only(0));  // 65,536 matches of 256
    const Bytes payload = w.bits.bytes();
    // A size of 0xFFFFFFFE asks for nearly 4 GiB; the output CRC of 0 only matters if the run ever
    // got that far.
    const Bytes block = frame_long_raw(3, 0, 0xFFFFFFFEu, payload);
    for (const bool fromfile : {false, true}) {
        SCOPED_TRACE(fromfile);
        write_whole_file(path("bomb.bin"), block);
        std::FILE* in = std::fopen(path("bomb.bin").c_str(), "rb");
        std::FILE* out = std::fopen(path("out.bin").c_str(), "wb");
        ASSERT_TRUE(in != nullptr && out != nullptr);
        CCompress engine;
        engine.reporterrors = 0;
        // Memory input to file output has no one-call form here, so the setters and
        // ccm_decompress1 are called in turn inside one comma expression.
        const std::int16_t result =
            fromfile ? ccm_decompressfile(engine, in, out, 0, -1, 0, ccm_unlimitedcapacity)
                     : (ccm_setinputmemory(engine, block.data(), 0, std::int32_t(block.size())),
                        ccm_setoutputfile(engine, out, 0, ccm_unlimitedcapacity), ccm_decompress1(engine));
        std::fclose(in);
        std::fclose(out);
        EXPECT_EQ(result, ccm_failedcrc);
        // The payload's own block and at most two made of zero bits: 3 x 16 MiB.
        EXPECT_LE(fs::file_size(path("out.bin")), 3u * 65536u * 256u);
        // The lower bound shows the payload's own block was decoded in full before the run
        // stopped.
        EXPECT_GE(fs::file_size(path("out.bin")), 65536u * 256u);
    }
}

}  // namespace
