/*
 * Computes the header's trimmed mean with one summing pass, then two scans that locate the dropped
 * extremes.
 */
#include "trimmed_mean.h"

#include <numeric>

namespace osm::hw {

uint32_t trimmedMean(std::span<const uint32_t> samples) {
  if (samples.empty()) return 0;
  const uint64_t sum = std::accumulate(samples.begin(), samples.end(), uint64_t{0});
  if (samples.size() < 3) return static_cast<uint32_t>(sum / samples.size());
  size_t largest = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    if (samples[i] > samples[largest]) largest = i;
  }
  // Starting away from largest keeps one sample from being dropped twice: {40, 90, 41} drops 90
  // and 40, giving 41.
  size_t smallest = largest == 0 ? 1 : 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (i != largest && samples[i] < samples[smallest]) smallest = i;
  }
  return static_cast<uint32_t>((sum - samples[largest] - samples[smallest]) / (samples.size() - 2));
}

}  // namespace osm::hw
