// One headless office process and the one workbook it holds, for the office helper. The office
// runs with a user profile of its own in a temporary folder, so helpers never share or touch a
// user's settings, and it dies with the helper.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include <json/json.h>

#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include "lib/base/error.h"

namespace duvo3::office {

// A request that failed: either a fault of the office itself or an automation member.
struct SessionFailure : Error {
  SessionFailure(std::string fault, std::string member, std::uint32_t code)
      : Error(fault.empty() ? member : fault),
        fault(std::move(fault)),
        member(std::move(member)),
        code(code) {}
  static SessionFailure Fault(const char* fault) { return {fault, "", 0}; }
  static SessionFailure Member(const char* member, std::uint32_t code) { return {"", member, code}; }

  std::string fault;
  std::string member;
  std::uint32_t code;
};

class CalcSession {
 public:
  CalcSession() = default;
  ~CalcSession() { End(); }
  CalcSession(const CalcSession&) = delete;
  CalcSession& operator=(const CalcSession&) = delete;

  // The requests of the protocol; each throws SessionFailure.
  void Open(const std::string& path, bool exists);
  Json::Value UsedArea();
  void Write(const std::string& range, const Json::Value& rows);
  Json::Value Read(const std::string& range);
  void Select(int index);
  void SaveAndClose(bool saveAs);

  // Closes the workbook unsaved, ends the office and removes its profile.
  void End();

 private:
  void StartOffice();
  pid_t LaunchOffice();
  void Connect(pid_t& office);
  css::uno::Reference<css::sheet::XSpreadsheet> ActiveSheet();
  css::uno::Reference<css::sheet::XSpreadsheetDocument> Document();

  std::string profileFolder_;
  std::string pipeName_;
  std::string programFolder_;
  pid_t office_ = -1;
  css::uno::Reference<css::uno::XComponentContext> remote_;
  css::uno::Reference<css::frame::XDesktop2> desktop_;
  css::uno::Reference<css::lang::XComponent> document_;
  std::string path_;
  int activeSheet_ = -1;  // the sheet chosen when the workbook has no view to hold it
};

}  // namespace duvo3::office
