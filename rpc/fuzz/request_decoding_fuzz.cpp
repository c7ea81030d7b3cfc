// Request decoding from arbitrary bytes: the first byte picks a procedure of
// the table, the rest is decoded as its request message as the engine's
// service does, and every array that travels with a length goes through the
// same length check as in the engine. A decoded request must encode again to
// bytes that decode to the same request; a checked array is never longer than
// its bound nor different from its length.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "checked_text.h"
#include "procedure_table.h"
#include "wire_identity.h"

namespace {

using namespace osm::rpc;

void checkArray(const std::string& array, int32_t length) {
  const auto checked = checkedArray(array, length, kMaxTextLength);
  if (!checked) return;
  if (checked->size() != static_cast<std::size_t>(length) || length > kMaxTextLength) std::abort();
}

void checkArrays(const google::protobuf::MessageLite&) {}
void checkArrays(const ListDataRequest& r) { checkArray(r.in_data(), r.in_length()); }
void checkArrays(const MailSettings& r) {
  checkArray(r.address(), r.address_length());
  checkArray(r.server(), r.server_length());
}
void checkArrays(const LogonRequest& r) {
  checkArray(r.user(), r.user_length());
  checkArray(r.password(), r.password_length());
  checkArray(r.domain(), r.domain_length());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::size_t wanted = data[0] % Procedures::kCount;
  Procedures::forEach([&]<typename P>() {
    if (P::kNumber != wanted) return;
    typename P::Request request;
    if (!request.ParseFromArray(data + 1, static_cast<int>(size - 1))) return;
    checkArrays(request);
    std::string again;
    if (!request.SerializeToString(&again)) std::abort();
    typename P::Request reread;
    if (!reread.ParseFromString(again)) std::abort();
    std::string third;
    if (!reread.SerializeToString(&third) || third != again) std::abort();
  });
  return 0;
}
