#include "ccm_decodedistance.h"

std::uint16_t ccm_decodedistance(CCompress& c) {
    return ccm::on_engine_input(c, [](CCompress& e, ccm::Bits& bits) { return ccm_decodedistance(e, bits); });
}
