/*
 * Tests that the procedure table, the gRPC service built from it and the stub all agree with the
 * proto's OsmEngine service. The descriptor test compares each procedure with the method at its
 * number's place. The server tests start a real server on a loopback port and call every method,
 * first by path as a generic client would and then through ProcedureStub. Every reply echoes its
 * procedure number, so a routing mismatch shows up. A last test walks checkedArray through edge
 * cases of its length check.
 */
#include <google/protobuf/descriptor.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <future>
#include <memory>

#include "checked_text.h"
#include "procedure_service.h"
#include "procedure_stub.h"
#include "procedure_table.h"

namespace osm::rpc {
namespace {

const google::protobuf::ServiceDescriptor& protoService() {
  // The service is looked up in the same proto file that declares Empty, the file the messages
  // were generated from.
  const auto* service = Empty::descriptor()->file()->FindServiceByName("OsmEngine");
  EXPECT_NE(service, nullptr);
  return *service;
}

// The wire carries no number: a procedure is reached by the method at its
// number's place in the proto's service, with that method's messages.
TEST(ProcedureTable, AgreesWithTheProtoServiceMethodByMethod) {
  const google::protobuf::ServiceDescriptor& service = protoService();
  EXPECT_EQ(service.full_name(), kServiceName);
  // ASSERT stops the test on a count mismatch, before method(n) below could be asked for a place
  // the service lacks.
  ASSERT_EQ(service.method_count(), static_cast<int>(Procedures::kCount));
  Procedures::forEach([&]<typename P>() {
    const google::protobuf::MethodDescriptor* method = service.method(static_cast<int>(P::kNumber));
    EXPECT_EQ(method->name(), P::kName) << "procedure " << P::kNumber;
    EXPECT_EQ(method->input_type(), P::Request::descriptor()) << P::kName;
    EXPECT_EQ(method->output_type(), P::Reply::descriptor()) << P::kName;
    EXPECT_FALSE(method->client_streaming() || method->server_streaming()) << P::kName;
    // kPath ends in a terminator, so the string_view built from data() stops there and compares as
    // the bare path.
    EXPECT_EQ(std::string_view(P::kPath.data()), "/" + service.full_name() + "/" + method->name());
  });
  EXPECT_EQ(procedure::SetServer::kAdmission, Admission::kLogon);
  EXPECT_EQ(procedure::KivoReboot::kAdmission, Admission::kCaller);
}

// Answers every procedure with its own number and counts the calls.
class NumberEcho {
 public:
  template <typename P>
  grpc::Status serve(grpc::CallbackServerContext&, const typename P::Request&, typename P::Reply& reply) {
    // The counts are atomic because the callback service may run handlers on gRPC threads, not the
    // test's own.
    calls_[P::kNumber].fetch_add(1);
    // Every reply message has a result field, which is what lets one template answer all thirty
    // procedures.
    reply.set_result(static_cast<int32_t>(P::kNumber));
    return grpc::Status::OK;
  }
  int callsOf(std::size_t number) const { return calls_[number].load(); }

 private:
  std::array<std::atomic<int>, Procedures::kCount> calls_{};
};

class ProcedureServiceTest : public testing::Test {
 protected:
  void SetUp() override {
    grpc::ServerBuilder builder;
    int port = 0;
    // Port 0 asks for any free port, and gRPC writes the chosen one into port when BuildAndStart
    // runs. A port still at 0 afterwards means binding failed.
    builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
    builder.RegisterService(&service_);
    server_ = builder.BuildAndStart();
    ASSERT_NE(server_, nullptr);
    ASSERT_NE(port, 0);
    channel_ = grpc::CreateChannel("127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials());
  }
  void TearDown() override {
    // The server is shut down only if SetUp got one, since a failed ASSERT there leaves server_
    // null.
    if (server_) server_->Shutdown();
  }

  // A call as any gRPC client makes it from the proto alone: by path, with
  // an empty request (valid for every request message). Every reply message
  // starts with its result, so each reads as a Result.
  grpc::Status callByPath(const std::string& path, Result& reply) {
    grpc::TemplatedGenericStub<Empty, Result> stub(channel_);
    grpc::ClientContext context;
    const Empty request;
    // The generic stub answers through a callback. The promise turns that into a blocking wait, so
    // each call ends before the next begins.
    std::promise<grpc::Status> done;
    stub.UnaryCall(&context, path, grpc::StubOptions{}, &request, &reply,
                   [&done](grpc::Status status) { done.set_value(std::move(status)); });
    return done.get_future().get();
  }

  NumberEcho echo_;
  // service_ is declared after echo_, so echo_ already exists when the service's constructor binds
  // the handler to it.
  ProcedureService<NumberEcho> service_{echo_};
  std::unique_ptr<grpc::Server> server_;
  std::shared_ptr<grpc::Channel> channel_;
};

TEST_F(ProcedureServiceTest, EveryProtoMethodReachesTheProcedureOfItsNumberOnce) {
  const google::protobuf::ServiceDescriptor& service = protoService();
  for (int n = 0; n < service.method_count(); ++n) {
    Result reply;
    const grpc::Status status = callByPath("/" + service.full_name() + "/" + service.method(n)->name(), reply);
    ASSERT_TRUE(status.ok()) << service.method(n)->name() << ": " << status.error_message();
    // The reply of method n must carry n, which shows the path reached procedure n and not another
    // one.
    EXPECT_EQ(reply.result(), n) << service.method(n)->name();
  }
  // Every count must be exactly 1, so no procedure was reached twice and none was skipped.
  for (std::size_t n = 0; n < Procedures::kCount; ++n) EXPECT_EQ(echo_.callsOf(n), 1) << "procedure " << n;

  Result reply;
  // A path missing from the table gets UNIMPLEMENTED and reaches no handler.
  EXPECT_EQ(callByPath("/osm.rpc.OsmEngine/NoSuchProcedure", reply).error_code(), grpc::StatusCode::UNIMPLEMENTED);
}

TEST_F(ProcedureServiceTest, StubCallsEachProcedureByItsNumber) {
  ProcedureStub stub(channel_);
  Procedures::forEach([&]<typename P>() {
    grpc::ClientContext context;
    typename P::Reply reply;
    // A default request is valid for every message, so only the routing is exercised.
    ASSERT_TRUE(stub.call<P>(context, typename P::Request{}, reply).ok()) << P::kName;
    EXPECT_EQ(reply.result(), static_cast<int32_t>(P::kNumber)) << P::kName;
  });
}

TEST(CheckedArray, LengthMustAgreeWithItsArray) {
  struct Case {
    std::string array;
    int32_t length;
    bool accepted;
  };
  // The bound here is 3. "abcd" with length 4 agrees with its size but is over the bound.
  // INT32_MAX is refused by the bound check before any size comparison.
  const Case cases[] = {
      {"abc", 3, true}, {"", 0, true},    {"abc", 2, false}, {"abc", 4, false},
      {"", -1, false},  {"abcd", 4, false /* over the bound of 3 */},
      {"", 2147483647, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(checkedArray(c.array, c.length, 3).has_value(), c.accepted) << c.array << " " << c.length;
  }
  // An accepted array comes back as a view of the same text.
  EXPECT_EQ(*checkedArray("ab", 2, 3), "ab");
}

}  // namespace
}  // namespace osm::rpc
