// The Prometheus text exposition format (version 0.0.4), written one metric
// family at a time: a family's HELP and TYPE lines, then its samples. Label
// values may hold any bytes; they are written as the format requires (valid
// UTF-8 with backslash, double quote and line feed escaped).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace osm::engine::metrics {

enum class MetricType { kGauge, kCounter };

using Label = std::pair<std::string_view, std::string_view>;

class ExpositionWriter {
 public:
  // Starts a family; every sample written after it until the next family must
  // carry its name.
  void family(std::string_view name, std::string_view help, MetricType type);
  void sample(std::string_view name, std::initializer_list<Label> labels, double value);
  void sample(std::string_view name, double value) { sample(name, {}, value); }

  const std::string& text() const { return text_; }
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
};

// A label value as it appears between the quotes.
std::string escapeLabelValue(std::string_view value);
// A sample value: a whole number as an integer, else the shortest decimal that
// reads back the same; "NaN", "+Inf", "-Inf".
std::string formatSampleValue(double value);

}  // namespace osm::engine::metrics
