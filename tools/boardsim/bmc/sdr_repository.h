// The simulated BMC's sensor data record repository: records in order, read in
// pieces, the update mode, reservations, the erase with its status polls and
// the partial add of a record in pieces.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace osm::boardsim {

class SdrRepository {
 public:
  using Record = std::vector<uint8_t>;

  // Adds a whole record; its ID is kept unless another record has it (or it is
  // 0000h or FFFFh), when the next free ID is given. Returns the ID.
  uint16_t add(Record record);
  const std::vector<Record>& records() const { return records_; }
  const Record* find(uint16_t recordId) const;
  // 0000h is the first record. The next record ID of the last one is FFFFh, or
  // the first record's ID when `loopBack` (a repository whose chain never ends).
  std::optional<uint16_t> resolve(uint16_t recordId) const;
  uint16_t nextId(uint16_t recordId) const;
  void setLoopBack(bool loop) { loopBack_ = loop; }

  uint16_t reserve() { return ++reservation_ == 0 ? ++reservation_ : reservation_; }
  bool reservationValid(uint16_t reservation) const { return reservation == reservation_; }

  bool inUpdateMode() const { return updateMode_; }
  void setUpdateMode(bool on) { updateMode_ = on; }

  // Clears at once; the status poll answers "in progress" `pollsInProgress` times first.
  void startErase(int pollsInProgress);
  // 0: in progress, 1: completed.
  uint8_t eraseStatus();

  // A piece of a record sent with Partial Add SDR. Returns the record ID of the
  // record once its last piece came, 0 while in progress; nullopt for a piece out
  // of order or a record whose length byte disagrees with what came.
  std::optional<uint16_t> addPiece(uint8_t offset, bool last, std::span<const uint8_t> data);

 private:
  uint16_t freeId() const;

  std::vector<Record> records_;
  bool loopBack_ = false;
  uint16_t reservation_ = 0;
  bool updateMode_ = false;
  int erasePollsLeft_ = 0;
  Record pending_;
};

}  // namespace osm::boardsim
