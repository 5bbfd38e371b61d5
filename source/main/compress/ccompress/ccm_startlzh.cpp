#include <new>

#include "ccompress_internal.h"
#include "ccr.h"

// One allocation for the state with its tables, and for a file input one
// for the bytes read ahead.
std::unique_ptr<ccm::RunState> ccm_startlzh(CCompress& c, const ccm::Block& b, const std::uint8_t* window,
                                            bool withfasttables) {
    std::unique_ptr<ccm::RunState> s(new (std::nothrow) ccm::RunState(withfasttables));
    if (s && c.inkind == ccm_kindfile) {
        s->inbuffer.reset(new (std::nothrow) std::uint8_t[ccm::file_buffer_size]);
        if (!s->inbuffer) {
            s.reset();
        }
    }
    if (!s) {
        c.result = ccm_nomemory;
        return s;
    }
    s->window = window;
    ccr_init(s->incrc);
    if (c.inkind == ccm_kindmemory) {
        s->inpos = c.inbase + b.start + b.payloadoffset;
        s->inend = s->inpos + b.payloadlength;
        s->incrcdone = s->inpos;
    } else {
        // The stream stands at the payload.
        s->infile = c.infile;
        s->inleft = std::uint32_t(b.payloadlength);
        s->inpos = s->inend = s->inbuffer.get();
    }
    ccm_startbits(*s);
    return s;
}
