/*
 * Decodes one match distance on the run state's own input, then refills.
 */
#include "ccm_decodedistance.h"

std::uint16_t ccm_decodedistance(ccm::RunState& s) {
    return ccm::on_state_input(s, [](ccm::RunState& state, ccm::Bits& bits) { return ccm_decodedistance(state, bits); });
}
