// "Not enough memory": the engine's allocations are made to fail one by one
// through a replaced nothrow operator new.
#include <gtest/gtest.h>

#include <new>

#include "engine_test_support.h"

namespace {
// Reset to 0 just before each decode call, so after a run that refuses nothing it holds how many
// nothrow allocations that call made.
int allocations = 0;   // nothrow allocations so far
int refused = 0;       // the one to refuse (1-based); 0: none

// Each call raises the count; the call whose count equals refused gets nullptr. Every other call
// goes to the throwing global operators, with bad_alloc turned into nullptr as a nothrow form
// must. Since the count starts at 1, a refused of 0 never matches.
void* allocate(std::size_t size, bool array) {
    if (++allocations == refused) {
        return nullptr;
    }
    try {
        return array ? ::operator new[](size) : ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
}  // namespace

// Replacing both global nothrow forms sends every nothrow new in the process through allocate, so
// the engine's allocations can be counted and refused.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, false); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, true); }

namespace {

class RecordingEngine : public CCompress {
public:
    std::string events;
    void ccm_onstart() override { events += 's'; }
    void ccm_onprogress() override { events += 'p'; }
    void ccm_onend() override { events += 'e'; }
};

TEST(NotEnoughMemory, EachAllocationFailureEndsTheRunCleanly) {
    const Bytes original(20000, 'm');
    Lh5Writer w;
    w.block(20000, Lh5Writer::full_code_length_code(), Lh5Code::only('m'), Lh5Code::only(0));
    const Bytes block = frame_long(3, original, w.bits.bytes());
    // Memory input and file input each get a counting run and then one refusing run per
    // allocation. The tmpfile is made even for memory input, and the count is reset only after it
    // is written, so only the decode call's allocations are numbered.
    for (const bool fileinput : {false, true}) {
        const auto run = [&](RecordingEngine& engine, Bytes& out) {
            std::FILE* in = std::tmpfile();
            std::fwrite(block.data(), 1, block.size(), in);
            allocations = 0;
            const std::int16_t result =
                fileinput ? ccm_decompressfiletomemory(engine, in, out.data(), 0, -1, 0, 20000)
                          : ccm_decompressmemory(engine, block.data(), out.data(), 0, std::int32_t(block.size()),
                                                 0, 20000);
            std::fclose(in);
            return result;
        };
        RecordingEngine counting;
        Bytes out(20000);
        refused = 0;
        ASSERT_EQ(run(counting, out), ccm_ok);
        // The unrefused run's count sets how many refusing runs follow, one per allocation.
        const int made = allocations;
        EXPECT_EQ(made, fileinput ? 3 : 2);  // window, decoding arrays (and the file buffer)
        // Refusing allocation 1, then 2, and so on up to made: each run must end with
        // ccm_nomemory, report start and end with no progress between, and leave every output byte
        // at 0xEE.
        for (refused = 1; refused <= made; ++refused) {
            RecordingEngine engine;
            engine.reporterrors = 0;
            Bytes untouched(20000, 0xEE);
            EXPECT_EQ(run(engine, untouched), ccm_nomemory) << refused;
            EXPECT_EQ(engine.events, "se") << refused;
            EXPECT_EQ(untouched, Bytes(20000, 0xEE)) << refused;
        }
        // Turned off again so that later allocations, the next loop's counting run included, are
        // not refused.
        refused = 0;
    }
    EXPECT_STREQ(ccm_resulttext(ccm_nomemory), "Not enough memory");
}

}  // namespace
