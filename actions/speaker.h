// A tone on the PC speaker, through the evdev pcspkr device when there is one,
// else the console's KIOCSOUND. Without a speaker the call only waits the tone's
// length, so that a sequence of tones keeps its timing.
#pragma once

#include <chrono>
#include <stop_token>

namespace osm::act {

void soundTone(int frequencyHz, std::chrono::milliseconds length, std::stop_token stop);

}  // namespace osm::act
