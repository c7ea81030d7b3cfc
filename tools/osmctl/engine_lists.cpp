/*
 * Reads engine list data through the GetListData procedure. One code gives one item, and a list is
 * a count item followed by one item per 1-based index.
 */
#include "engine_lists.h"

#include "procedure_call.h"

namespace osm::ctl {

// Any exception from the call, a missing reply or a nonzero result gives nullopt.
std::optional<std::string> listItem(uint32_t code) {
  rpc::ListDataRequest request;
  request.set_code(static_cast<int32_t>(code));
  try {
    const auto reply = client::callProcedure<rpc::procedure::GetListData>(request);
    if (!reply || reply->result() != 0) return std::nullopt;
    return reply->data();
  } catch (...) {
    return std::nullopt;
  }
}

// The count must be exactly four bytes, read little-endian, so bytes 03 00 00 00 mean items at
// itemCode+1 to itemCode+3. Indexes stop at 0xFFF, one failed item discards the whole list, and a
// count of zero gives an empty list.
std::optional<std::vector<std::string>> listItems(uint32_t countCode, uint32_t itemCode) {
  const auto count = listItem(countCode);
  if (!count || count->size() != 4) return std::nullopt;
  const auto bytes = reinterpret_cast<const unsigned char*>(count->data());
  const uint32_t n = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (uint32_t{bytes[3]} << 24);
  std::vector<std::string> items;
  for (uint32_t index = 1; index <= n && index <= 0xFFF; ++index) {
    auto item = listItem(itemCode + index);
    if (!item) return std::nullopt;
    items.push_back(std::move(*item));
  }
  return items;
}

}  // namespace osm::ctl
