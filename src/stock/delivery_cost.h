// The arithmetic of receiving goods: packs turned into pieces and the new
// cost price. Every step is checked; an amount that would not fit answers
// 400 "That amount is too large.".
#pragma once

#include <cstdint>

namespace zemora {

// The cost of one piece when a pack of `perPack` pieces costs `packCost`:
// to the nearest minor unit, halves up (perPack >= 1, packCost >= 0).
int64_t pieceCost(int64_t packCost, int64_t perPack);

// The weighted average of `stock` pieces at `oldCost` and `qty` new pieces
// at `cost`, to the nearest minor unit, halves up. With no stock on hand (0
// or below) the new pieces alone set the price.
int64_t averageCost(int64_t stock, int64_t oldCost, int64_t qty, int64_t cost);

}  // namespace zemora
