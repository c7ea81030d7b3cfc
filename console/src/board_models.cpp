/*
 * Maps board numbers to model ids through a fixed table indexed from one, with the host board
 * handled apart.
 */
#include "board_models.h"

#include <array>

#include "host_board_number.h"

namespace osm::console {

std::optional<QString> boardModelId(int boardNumber) {
  static constexpr std::array<const char*, 26> kModels = {
      "BRD03", "BRD04", "BRD05", "BRD06", "BRD07", "BRD15", "BRD16", "BRD02", "BRD09",
      "BRD13", "BRD16", "BRD17", "BRD18", "BRD23", "BRD16", "BRD18", "BRD14", "BRD20",
      "BRD10", "BRD11", "BRD01", "BRD22", "BRD12", "BRD08", "BRD21", "BRD15"};
  // Beside the table: the running machine's own board (its kernel's monitors).
  if (boardNumber == static_cast<int>(kHostBoardNumber)) return QString::fromLatin1(kHostBoardModel);
  // The host check comes first because 50 lies past the table; number 6 reads index 5, "BRD15", as
  // does number 26.
  if (boardNumber < 1 || boardNumber > static_cast<int>(kModels.size())) return std::nullopt;
  return QString::fromLatin1(kModels[static_cast<std::size_t>(boardNumber - 1)]);
}

}  // namespace osm::console
