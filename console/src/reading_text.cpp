/*
 * Turns raw reads into console text. textAfterRead picks failure, previous or value text, and
 * numberIn and numberBeforeParenthesis read numbers back out of texts. applyBoardRules then
 * rewrites fan and second-processor texts for the two listed boards, using the speed bounds and
 * duty codes below.
 */
#include "reading_text.h"

#include <QLocale>

#include <cmath>

namespace osm::console {
namespace {

enum class Level { kLow, kMedium, kHigh };

QString levelName(Level level) {
  switch (level) {
    case Level::kLow: return QStringLiteral("Low");
    case Level::kMedium: return QStringLiteral("Medium");
    case Level::kHigh: return QStringLiteral("High");
  }
  return {};
}

// Levels are strictly above each fan's bounds. For CPU1 Fan, 4500 is above 4140 but not above
// 4980, so it is Medium. Names not in kFans are always Low.
Level speedLevel(const QString& name, long long rpm) {
  struct Bounds {
    const char* name;
    long long medium, high;  // above these
  };
  static constexpr Bounds kFans[] = {{"CPU1 Fan", 4140, 4980}, {"CPU2 Fan", 4020, 4980}, {"Chassis Fan", 1860, 2400}};
  for (const Bounds& fan : kFans) {
    if (name == QLatin1String(fan.name)) {
      if (rpm > fan.high) return Level::kHigh;
      if (rpm > fan.medium) return Level::kMedium;
      return Level::kLow;
    }
  }
  return Level::kLow;
}

// Only the exact duty codes match, 3 and 5 with fanScale and 43 and 72 without; every other duty
// is High.
Level dutyLevel(std::uint8_t duty, bool fanScale) {
  const std::uint8_t low = fanScale ? 3 : 43, medium = fanScale ? 5 : 72;
  if (duty == low) return Level::kLow;
  if (duty == medium) return Level::kMedium;
  return Level::kHigh;
}

}  // namespace

// The C locale gives a dot decimal and no group separators whatever the system locale.
QString valueText(double value) { return QLocale::c().toString(value, 'g', 15); }

QString displayValueText(double value) {
  const double rounded = std::nearbyint(value * 1000.0) / 1000.0;
  // A tiny negative such as -0.0004 rounds to -0, and the comparison turns it into 0 so "-0" is
  // never shown.
  return valueText(rounded == 0 ? 0.0 : rounded);
}

std::optional<double> numberIn(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  bool ok = false;
  const double value = QLocale::c().toDouble(trimmed, &ok);
  // Texts such as "inf" or "nan" are not accepted as numbers.
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<double> numberBeforeParenthesis(const QString& text) {
  const auto open = text.indexOf(u'(');
  // A "(" at position 0 or no "(" at all gives no number. Otherwise the text before it is trimmed
  // and parsed, so "4500(Medium)" gives 4500.
  if (open <= 0) return std::nullopt;
  return numberIn(text.left(open));
}

QString textAfterRead(int result, double value, const QString& unit, const QString& previous, bool forDisplay) {
  if (result == 0) return QString::fromLatin1(kReadFailed);
  if (result == -1) return previous;
  // A temperature of exactly -1 is treated like result -1 and keeps the old text.
  if (unit == QLatin1String("C") && value == -1.0) return previous;
  return forDisplay ? displayValueText(value) : valueText(value);
}

QString roundedForDisplay(const QString& text) {
  const auto number = numberIn(text);
  return number ? displayValueText(*number) : text;
}

bool boardRulesApply(const QString& boardModelId) {
  return boardModelId == QLatin1String("BRD18") || boardModelId == QLatin1String("BRD15");
}

// Fan texts that are not numbers, such as "Read Failed", stay unchanged. With fanScale the text is
// the rounded RPM plus a level, so CPU1 Fan "4500" becomes "4500(Medium)". Without fanScale only
// the duty level counts: duty 72 gives "Medium", and 0 RPM with any unlisted duty gives "0".
QString applyBoardRules(const QString& text, const BoardRuleInputs& in, const std::function<std::uint8_t()>& fanDuty) {
  if (!boardRulesApply(in.boardModelId)) return text;
  QString result = text;
  if (in.unit == QLatin1String("RPM") && in.automaticFan) {
    if (const auto number = numberIn(text)) {
      const auto rpm = static_cast<long long>(std::nearbyint(*number));
      // The duty is asked for before the branch, so fanDuty is called once in either scale.
      const Level duty = dutyLevel(fanDuty(), in.fanScale);
      if (in.fanScale) {
        result = rpm == 0 ? QStringLiteral("0")
                          : QString::number(rpm) + u'(' + levelName(speedLevel(in.name, rpm)) + u')';
      } else {
        result = (rpm == 0 && duty == Level::kHigh) ? QStringLiteral("0") : levelName(duty);
      }
    }
  }
  // This runs after the fan rule and for any unit, so it replaces even a level text.
  if ((in.name == QLatin1String("CPU2 Temp") || in.name == QLatin1String("CPU2 Fan")) && !in.secondProcessor) {
    result = QStringLiteral("N/A");
  }
  return result;
}

}  // namespace osm::console
