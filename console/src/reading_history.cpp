/*
 * Keeps one deque of timed values per sensor slot. add appends a point and trims old ones from the
 * front. addText turns a display text into a number first and stores only texts that give one.
 */
#include "reading_history.h"

#include "reading_text.h"

namespace osm::console {

void ReadingHistory::add(int slot, qint64 atMs, double value) {
  // Slots outside 0..kSensorSlots-1 are ignored.
  if (slot < 0 || slot >= kSensorSlots) return;
  auto& points = points_[static_cast<std::size_t>(slot)];
  // Trimming is relative to the newest point. At atMs 4,000,000 every point before 400,000 is
  // dropped.
  points.push_back({atMs, value});
  while (!points.empty() && points.front().atMs < atMs - kSpanMs) points.pop_front();
}

void ReadingHistory::addText(int slot, qint64 atMs, const QString& displayText) {
  std::optional<double> number = numberIn(displayText);
  // Falls back to the leading number of texts such as "4500(Medium)"; "Read Failed" or "N/A" add
  // nothing.
  if (!number) number = numberBeforeParenthesis(displayText);
  if (number) add(slot, atMs, *number);
}

void ReadingHistory::clear() {
  for (auto& points : points_) points.clear();
}

}  // namespace osm::console
