// Layout of the console is given in twips; Qt lays out in device-independent
// pixels, and one pixel is 15 twips.
#pragma once

namespace osm::console {

constexpr int kTwipsPerPixel = 15;

constexpr int px(int twips) { return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel; }

}  // namespace osm::console
