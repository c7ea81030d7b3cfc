// Trimmed mean of repeated samples of one input: with three or more samples the
// first occurrence of the largest and then of the smallest of the rest are dropped
// and the others averaged (integer division), so three samples give their median.
// One sample is returned as it is, two as their integer mean, none as 0.
#pragma once

#include <cstdint>
#include <span>

namespace osm::hw {

uint32_t trimmedMean(std::span<const uint32_t> samples);

}  // namespace osm::hw
