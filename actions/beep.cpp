/*
 * Plays `count` tones with a pause between each pair, checking the stop request before each tone.
 */
#include "beep.h"

#include "interruptible_sleep.h"
#include "speaker.h"

namespace osm::act {

void beepTones(int count, std::stop_token stop) {
  for (int i = 0; i < count && !stop.stop_requested(); ++i) {
    soundTone(kBeepFrequencyHz, kBeepLength, stop);
    // No pause after the last tone, so a count of 3 gives three tones and two pauses.
    if (i < count - 1) sleepUnlessStopped(stop, kBeepPause);
  }
}

}  // namespace osm::act
