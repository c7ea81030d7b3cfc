#include "beep.h"

#include <condition_variable>
#include <mutex>

#include "speaker.h"

namespace osm::act {

void beepTones(int count, std::stop_token stop) {
  for (int i = 0; i < count && !stop.stop_requested(); ++i) {
    soundTone(kBeepFrequencyHz, kBeepLength, stop);
    if (i < count - 1) {
      std::mutex m;
      std::condition_variable_any cv;
      std::unique_lock lock(m);
      cv.wait_for(lock, stop, kBeepPause, [] { return false; });
    }
  }
}

}  // namespace osm::act
