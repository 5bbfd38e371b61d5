// The reference run: the engine's run (ccm_run) with lh5 payloads decoded
// the way the engine did before its fast loop, through one 8192-byte window
// that is both the output chunk and the history, one symbol at a time, with
// the same bit input and the same header readers. Every observable effect of
// a run (result, output bytes, events, outlength, file positions) must be
// the same as with ccm_decompress1.
#pragma once

#include "ccompress.h"

std::int16_t ccm_referencedecompress1(CCompress& c);
