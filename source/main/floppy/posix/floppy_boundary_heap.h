// A buffer heap for wide address spaces whose blocks always pass the
// transfer-buffer boundary test. With an ordinary heap the test reads bits
// 16..27 of wherever the heap happens to lie, and refuses many blocks (all of
// them under AddressSanitizer, whose heap sits on 4 GB boundaries).
#pragma once

#include "alloc_buffer.h"

// Each block is a mapping of its own placed an odd multiple of 0x10000 bytes
// past a multiple of 0x10000000, where its paragraph leaves room for its size
// (0x10000 past leaves 0xFFF0 bytes: every size the test can pass). Blocks go
// back with this heap's release, never with free().
const BufferHeap& floppy_boundary_heap();
