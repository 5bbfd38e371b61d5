// One long-form block written from a file as it is read.
#pragma once

#include <cstdint>
#include <string>

#include "packer.h"
#include "qarc_io.h"

// What a long-form block's header holds.
struct QarcBlockFacts {
    std::uint8_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    std::uint32_t payloadcrc = 0;
    std::uint64_t payloadsize = 0;
};

// Writes the bytes of input as one long-form block at the writer's
// position, as pck_makeblock would make it, in memory that does not grow
// with the input: the payload goes out as it is made and the header is
// filled in afterwards; a device or FIFO gets the payload through a scratch
// file. A payload no smaller than the input gives way to the input itself,
// read a second time. False with a message in error.
bool qarc_writeblock(QarcStreamWriter& writer, QarcInput& input, PckLevel level, const PckProgress& progress,
                     QarcBlockFacts& facts, std::string& error);
