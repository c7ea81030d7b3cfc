// The alert beep: `count` tones of 4000 Hz for 200 ms, 500 ms apart.
#pragma once

#include <chrono>
#include <stop_token>

namespace osm::act {

inline constexpr int kBeepFrequencyHz = 4000;
inline constexpr std::chrono::milliseconds kBeepLength{200};
inline constexpr std::chrono::milliseconds kBeepPause{500};

void beepTones(int count, std::stop_token stop);

}  // namespace osm::act
