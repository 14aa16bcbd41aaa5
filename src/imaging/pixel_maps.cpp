/*
 * Sets up a colour's map bank: the identity map is filled with its own indices, and every position
 * is pointed at it.
 */
#include "imaging/pixel_maps.h"

namespace kr4v {

void attachMapBank(PixelMapSet& set, uint8_t* bank) {
    set.bank = bank;
    uint8_t* identity = identityMap(set);
    for (uint32_t v = 0; v < kMapBytes; ++v) identity[v] = static_cast<uint8_t>(v);
    resetToIdentity(set);
}

void resetToIdentity(PixelMapSet& set) { set.fill(identityMap(set)); }

}  // namespace kr4v
