// Test-only access to the engine's run state: the decoding of a payload in
// memory or in a file, started as a run starts it (ccm_startlzh), for tests
// that drive the bit input and the symbol operations without a whole run.
#pragma once

#include <cstdio>
#include <memory>

#include "ccompress_internal.h"

// The payload's bytes start at payload (memory) or at the stream's position
// (file); length bytes of them. Without fast tables the symbol operations
// take the table and tree way only.
inline std::unique_ptr<ccm::RunState> start_decoding(CCompress& c, const std::uint8_t* payload, std::FILE* file,
                                                     std::size_t length, bool withfasttables = false) {
    if (file != nullptr) {
        ccm_setinputfile(c, file, -1, std::int32_t(length));
    } else {
        ccm_setinputmemory(c, payload, 0, std::int32_t(length));
    }
    ccm::Block b;
    b.length = std::int64_t(length);
    b.payloadlength = std::int64_t(length);
    return ccm_startlzh(c, b, nullptr, withfasttables);
}
