/*
 * Looks up chip inputs by name and decides from a probed port whether a gated chip answers.
 */
#include "sim_chip.h"

namespace osm::boardsim {

std::optional<size_t> SimChip::inputIndex(std::string_view name) const {
  for (size_t i = 0; i < inputNames_.size(); ++i)
    if (inputNames_[i] == name) return i;
  return std::nullopt;
}

bool SimChip::gateOpen() const {
  if (!gate_) return true;
  const auto value = probe(gate_->port);
  // Without a probe, or for an unreadable port, the gate counts as closed.
  return value && (*value & gate_->mask) == gate_->value;
}

}  // namespace osm::boardsim
