// The engine's metrics: a snapshot written in the Prometheus text format, with
// names after the ecosystem's hardware-monitor conventions (a reading's unit in
// its name, labels "sensor" and "number").
#pragma once

#include <string>

#include "engine_snapshot.h"

namespace osm::engine::metrics {

inline constexpr const char* kExpositionContentType = "text/plain; version=0.0.4; charset=utf-8";

std::string renderMetrics(const EngineSnapshot& snapshot);

}  // namespace osm::engine::metrics
