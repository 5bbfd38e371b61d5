#include "ccm_decodesymbol.h"

std::uint16_t ccm_decodesymbol(CCompress& c) {
    return ccm::on_engine_input(c, [](CCompress& e, ccm::Bits& bits) { return ccm_decodesymbol(e, bits); });
}
