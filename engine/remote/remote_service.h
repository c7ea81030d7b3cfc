// The engine's procedures on the wire. The gRPC service is made from the
// procedure table, one method per procedure; every call is admitted here,
// then its messages are mapped onto EngineProcedures: the lengths that travel
// with its arrays are checked, the procedure runs and the reply is filled.
// Calls run on gRPC's callback threads, or on the logon gate's threads when a
// password had to be checked; no thread is held per call in flight.
#pragma once

#include <grpcpp/grpcpp.h>

#include "call_admission.h"
#include "procedure_service.h"
#include "logon_gate.h"
#include "memory_return.h"
#include "procedures.h"

namespace osm::engine {

class RemoteService {
 public:
  RemoteService(EngineProcedures& procedures, CallAdmission& admission, LogonGate& logon, MemoryReturn& memory);
  RemoteService(const RemoteService&) = delete;
  RemoteService& operator=(const RemoteService&) = delete;

  // What the gRPC server registers.
  grpc::Service& service() { return service_; }

  // Admits the caller as procedure P asks, then carries P out; `finish` gets the status.
  template <typename P>
  void serve(grpc::CallbackServerContext& context, const typename P::Request& request, typename P::Reply& reply,
             rpc::FinishCall finish);

 private:
  // Procedure P's own part: its request onto EngineProcedures, the answer
  // onto its reply. One for every procedure in the table.
  template <typename P>
  grpc::Status carryOut(const CallerAccount& caller, const typename P::Request& request, typename P::Reply& reply);

  EngineProcedures& procedures_;
  CallAdmission& admission_;
  // SetServer: the logon the call's own request carries.
  void logOn(grpc::CallbackServerContext& context, const rpc::LogonRequest& request, rpc::Result& reply,
             rpc::FinishCall finish);

  LogonGate& logon_;
  MemoryReturn& memory_;
  rpc::ProcedureService<RemoteService> service_;
};

}  // namespace osm::engine
