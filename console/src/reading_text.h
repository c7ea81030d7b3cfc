// How a reading becomes the text the console shows: the worker's value text,
// the window's rounding, and the fan-level and missing-processor rules of the
// BRD15 and BRD18 boards.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace osm::console {

inline constexpr const char* kReadFailed = "Read Failed";

// At most 15 significant digits, no trailing zeros, no separators.
QString valueText(double value);
// A number rounded to 3 decimals (ties to even).
QString displayValueText(double value);

// The text as a number when the whole text is one.
std::optional<double> numberIn(const QString& text);
// The number before a "(" (as in "4500(Medium)").
std::optional<double> numberBeforeParenthesis(const QString& text);

// The text a read leaves: "Read Failed" for result 0; for result -1, and for
// a temperature reading exactly -1, the previous text; otherwise the value.
QString textAfterRead(int result, double value, const QString& unit, const QString& previous, bool forDisplay);

// Every number text rounded to 3 decimals, other texts unchanged.
QString roundedForDisplay(const QString& text);

struct BoardRuleInputs {
  QString boardModelId;
  QString name, unit;
  bool automaticFan = false;
  bool fanScale = false;
  bool secondProcessor = false;
};

bool boardRulesApply(const QString& boardModelId);

// The BRD15/BRD18 rules applied to `text`. `fanDuty` is asked only for a fan
// slot while automatic fan control is on.
QString applyBoardRules(const QString& text, const BoardRuleInputs& inputs,
                        const std::function<std::uint8_t()>& fanDuty);

}  // namespace osm::console
