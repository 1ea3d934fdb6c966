// duvo3-office: the automation server of one workbook. A web process starts it per open
// workbook and speaks to it over its standard input and output (services/common/
// office_protocol.h), so the office's libraries never enter the web process and a hung office
// can be ended with its helper. When its input closes (the workbook was dropped, the web
// process ended) it closes the workbook unsaved and ends the office.
#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <string>

#include <json/json.h>

#include "services/common/office_protocol.h"
#include "services/office/calc_session.h"

namespace duvo3::office {
namespace {

Json::Value Success() {
  Json::Value answer(Json::objectValue);
  answer[kOk] = true;
  return answer;
}

// Runs one request; a failure the session did not name is one of the request's own member.
Json::Value Serve(CalcSession& session, const Json::Value& request, bool& finished) {
  const std::string op = request[kOp].asString();
  const char* member = kMemberValue;
  Json::Value answer = Success();
  try {
    if (op == kOpOpen) {
      const bool exists = request[kExists].asBool();
      member = exists ? kMemberOpen : kMemberAdd;
      session.Open(request[kPath].asString(), exists);
    } else if (op == kOpUsed) {
      member = kMemberUsedRange;
      const Json::Value area = session.UsedArea();
      answer[kFirst] = area[kFirst];
      answer[kLast] = area[kLast];
    } else if (op == kOpWrite) {
      session.Write(request[kRange].asString(), request[kCells]);
    } else if (op == kOpRead) {
      answer[kCells] = session.Read(request[kRange].asString());
    } else if (op == kOpSelect) {
      member = kMemberItem;
      session.Select(request[kIndex].asInt());
    } else if (op == kOpClose) {
      const bool saveAs = request[kSaveAs].asBool();
      member = saveAs ? kMemberSaveAs : kMemberSave;
      session.SaveAndClose(saveAs);
      finished = true;
    } else {
      throw SessionFailure::Member(kMemberValue, kCodeException);
    }
  } catch (const SessionFailure& failure) {
    answer = Json::Value(Json::objectValue);
    answer[kOk] = false;
    if (!failure.fault.empty()) {
      answer[kFault] = failure.fault;
    } else {
      answer[kMember] = failure.member;
      answer[kCode] = failure.code;
    }
  } catch (...) {
    // A refused call or an office gone mid-call (its bridge disposed).
    answer = Json::Value(Json::objectValue);
    answer[kOk] = false;
    answer[kMember] = member;
    answer[kCode] = kCodeException;
  }
  return answer;
}

}  // namespace
}  // namespace duvo3::office

int main() {
  using namespace duvo3::office;
  // A client gone mid-answer ends the loop through the failed write, not through a signal.
  signal(SIGPIPE, SIG_IGN);
  // Whatever else the web process left open (its own connections) stays out of this process
  // and its office, so that nothing here keeps them alive once the web process has gone.
  close_range(3, ~0U, 0);
  CalcSession session;
  std::string line;
  bool finished = false;
  while (!finished && std::getline(std::cin, line)) {
    const Json::Value request = DecodeLine(line).value_or(Json::Value(Json::objectValue));
    const Json::Value answer = Serve(session, request, finished);
    std::cout << EncodeLine(answer) << std::flush;
    if (!std::cout) break;
  }
  session.End();
  return 0;
}
