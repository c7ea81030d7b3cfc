// The engine's procedures on the wire. The gRPC service is made from the
// procedure table, one method per procedure; every call is admitted here,
// then its messages are mapped onto EngineProcedures: the lengths that travel
// with its arrays are checked, the procedure runs and the reply is filled.
// Calls run on gRPC's callback threads; no thread is held per call in flight.
#pragma once

#include <grpcpp/grpcpp.h>

#include "call_admission.h"
#include "procedure_service.h"
#include "procedures.h"

namespace osm::engine {

class RemoteService {
 public:
  RemoteService(EngineProcedures& procedures, CallAdmission& admission, LogonCheck& logon);
  RemoteService(const RemoteService&) = delete;
  RemoteService& operator=(const RemoteService&) = delete;

  // What the gRPC server registers.
  grpc::Service& service() { return service_; }

  // Admits the caller as procedure P asks, then carries P out.
  template <typename P>
  grpc::Status serve(grpc::CallbackServerContext& context, const typename P::Request& request,
                     typename P::Reply& reply);

 private:
  // Procedure P's own part: its request onto EngineProcedures, the answer
  // onto its reply. One for every procedure in the table.
  template <typename P>
  grpc::Status carryOut(const CallerAccount& caller, const typename P::Request& request, typename P::Reply& reply);

  EngineProcedures& procedures_;
  CallAdmission& admission_;
  LogonCheck& logon_;
  rpc::ProcedureService<RemoteService> service_;
};

}  // namespace osm::engine
