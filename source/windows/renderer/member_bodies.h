// The bodies that dwin and dpage share, as templates over the native type: reads of the
// object's record, live reads of its browser, writes sent to the browser process, the method
// runner and the branches that only differ by the object they address.
//
// A native type served here gives Record() (null once the object has gone), Address(),
// ScriptKind() (its failure texts), SendFailedText(method) and RecordMemberOf(property).
#pragma once

#include <jsc/jsc.h>
#include <json/json.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/common/peer_messaging.h"
#include "host/renderer/api/api_object.h"
#include "host/renderer/api/app_texts.h"
#include "host/renderer/api/call_frame.h"
#include "host/renderer/api/frame_script.h"
#include "host/renderer/api/listener_calls.h"
#include "host/renderer/api/script_contexts.h"
#include "host/renderer/api/script_error.h"
#include "host/renderer/api/script_object.h"
#include "host/renderer/api/stored_value.h"
#include "lib/base/files.h"
#include "lib/base/text.h"
#include "lib/script/script_json.h"
#include "lib/script/script_value.h"
#include "windows/renderer/property_writes.h"
#include "windows/renderer/win_extra_headers.h"
#include "windows/renderer/win_live_reads.h"

namespace duvo3 {

// Whether the context belongs to the object's own browser (the record's "browserId").
bool IsOwnBrowser(const Json::Value& record, int browserId);

// The record's "browserId"; 0 without one.
int RecordBrowserId(const Json::Value& record);

// The failure texts of a kind.
struct KindTexts {
  const char* methodGone;
  const char* propertyGone;
  const char* getError;
  const char* setError;
};

template <typename Native>
ScriptObjectKind<Native> MakeKind(const char* kind, std::vector<ScriptProperty<Native>> properties,
                                  std::vector<ScriptMethod<Native>> methods, const KindTexts& texts) {
  ScriptObjectKind<Native> result;
  result.kind = kind;
  result.properties = std::move(properties);
  result.methods = std::move(methods);
  result.methodGoneText = texts.methodGone;
  result.propertyGoneText = texts.propertyGone;
  result.getErrorText = texts.getError;
  result.setErrorText = texts.setError;
  return result;
}

// ---- Properties ----

// Shows `look` the object's record where it lies in the shared state: a property reads one
// member of it, or only needs it to exist, and a copy of the whole record (a window's holds
// its pages) would cost more than the rest of the read. Throws the kind's text for a property
// of an object that is gone when there is no record.
template <typename Native, typename Look>
void LookAtRecordOrThrow(const Native& native, Look&& look) {
  bool found = false;
  native.VisitRecord([&](const Json::Value& record) {
    if (record.isNull()) return;
    found = true;
    look(record);
  });
  if (!found) throw ScriptError(Native::ScriptKind().propertyGoneText);
}

template <typename Native>
ScriptCallResult ReadRecord(Native& native, JSCContext* context, const std::string& name) {
  const std::string member = Native::RecordMemberOf(name);
  Json::Value value;
  LookAtRecordOrThrow(native, [&](const Json::Value& record) {
    if (!record.isObject()) return;
    if (const Json::Value* found = record.find(member.data(), member.data() + member.size())) value = *found;
  });
  return ScriptCallResult::Return(JsonToJsValue(context, value));
}

// What a live property reads in this process, if anything; the rest is asked of the browser
// process.
std::optional<MainFrameRead> LocalReadOf(const std::string& property);

// Asks the browser process and waits at most kCallTimeout; null after a time-out. A read of
// the markup or text of another process's browser (`documentOwner`, that browser's id; 0 for
// any other read) may go straight to that browser's process (CallPeerPage).
Json::Value AskBrowserProcess(const ObjectAddress& address, std::span<const RequestSchema> requests, int browserId,
                              const std::string& property, int documentOwner = 0);

// The markup and text of a browser this process shows are read here: the browser process
// would relay the question back to this very process, which is busy waiting. The own
// browser's address too; without a main frame here the markup and text read empty.
// `owner`: the browser id the object's record names (RecordBrowserId).
std::optional<std::string> ReadLiveHere(int owner, int callerBrowserId, MainFrameRead what);

template <typename Native>
ScriptCallResult ReadLive(Native& native, JSCContext* context, const std::string& name) {
  int owner = 0;
  LookAtRecordOrThrow(native, [&owner](const Json::Value& record) { owner = RecordBrowserId(record); });
  const int browserId = ContextBrowserId(context);
  const std::optional<MainFrameRead> local = LocalReadOf(name);
  if (local) {
    if (std::optional<std::string> text = ReadLiveHere(owner, browserId, *local)) {
      return ScriptCallResult::Return(NewScriptString(context, *text));
    }
  }
  // The address is the browser process's to tell; the markup and text may come straight.
  const int documentOwner = local && *local != MainFrameRead::kUrl ? owner : 0;
  return ScriptCallResult::Return(
      JsonToJsValue(context, AskBrowserProcess(native.Address(), Native::Requests(), browserId, name, documentOwner)));
}

// The written member alone goes to the browser process, as {name: value}; the record here
// stays as it is until the browser process has merged the member into it. The record itself
// need not travel: what the browser process does with a write depends on that member only.
// A value of another kind than the property's is ignored here: the browser process would
// file it as given, and the record would then show what the window does not.
template <typename Native, const char* const& Message, const char* const& FailedText, WrittenKind Kind>
std::optional<std::string> WriteRecord(Native& native, JSCContext* context, const std::string& name,
                                       JSCValue* value) {
  // The browser process files the member in the shared store: only a whole value goes.
  std::optional<Json::Value> written = WrittenValue(Kind, value);
  if (!written) return std::nullopt;
  Json::Value member(Json::objectValue);
  member[name] = std::move(*written);
  ObjectMessage message = ObjectMessage::To(native.Address(), Message, false);
  message.Add(name).Add(JsonToText(member));
  CheckRequest(Native::Requests(), message);
  if (!SendToPeerProcess(PeerProcess::kBrowser, false, ContextBrowserId(context), message, kCallTimeout)) {
    return std::string(FailedText);
  }
  return std::nullopt;
}

// The three sorts of property of a kind whose writes send `Message` (failing with
// `FailedText`): read-only from the record, live, and writable with the kind a write takes.
template <typename Native, const char* const& Message, const char* const& FailedText>
struct PropertySorts {
  static ScriptProperty<Native> RO(const char* name) { return {name, &ReadRecord<Native>, nullptr}; }
  static ScriptProperty<Native> Live(const char* name) { return {name, &ReadLive<Native>, nullptr}; }
  template <WrittenKind Kind>
  static ScriptProperty<Native> RW(const char* name) {
    return {name, &ReadRecord<Native>, &WriteRecord<Native, Message, FailedText, Kind>, WrittenKindWord(Kind)};
  }
};

// ---- Methods ----

// A branch: the object, the frame of the call and the object's record.
template <typename Native>
using RecordBranch = void (*)(Native& native, CallFrame& frame, const Json::Value& record);

template <typename Native>
struct MethodRow {
  const char* name;
  ArgCheck check;
  RecordBranch<Native> branch;
};

template <typename Native>
using MethodRows = const std::vector<MethodRow<Native>>& (*)();

// The one body of every method: the record (an object another process removed fails the same
// way as one never made), the method's argument rule, its branch in a call frame.
template <typename Native, MethodRows<Native> Rows>
ScriptCallResult RunMethod(Native& native, const ScriptCall& call) {
  const Json::Value record = native.Record();
  if (record.isNull()) throw ScriptError(Native::ScriptKind().methodGoneText);
  for (const MethodRow<Native>& row : Rows()) {
    if (call.name != row.name) continue;
    if (auto failure = CheckArguments(row.check, call.arguments)) throw ScriptError(*failure);
    CallFrame frame(native.Address(), call, &Native::SendFailedText, Native::Requests());
    row.branch(native, frame, record);
    return frame.Finish();
  }
  return {};
}

// The methods of the kind; the rule is checked by RunMethod once the record is found.
template <typename Native, MethodRows<Native> Rows>
std::vector<ScriptMethod<Native>> MethodsOf() {
  std::vector<ScriptMethod<Native>> methods;
  for (const MethodRow<Native>& row : Rows()) {
    methods.push_back({row.name, ArgCheck::None(), &RunMethod<Native, Rows>});
  }
  return methods;
}

template <typename Native>
void Request(Native&, CallFrame& frame, const Json::Value&) {
  frame.send = true;
  frame.ReturnBool(true);
}

template <typename Native>
void RequestWithoutResult(Native&, CallFrame& frame, const Json::Value&) {
  frame.send = true;
}

template <typename Native>
void AddListener(Native& native, CallFrame& frame, const Json::Value&) {
  AddListenerInFrame(frame, Native::kKind, ScriptObjectKey(native.name(), native.Address().winName));
}

template <typename Native>
void RemoveListener(Native& native, CallFrame& frame, const Json::Value&) {
  RemoveListenerInFrame(frame, Native::kKind, ScriptObjectKey(native.name(), native.Address().winName));
}

// `ErrorBound` is the count a failed check names: the kinds name different bounds.
template <typename Native, int ErrorBound>
void ExecuteJavaScript(Native& native, CallFrame& frame, const Json::Value& record) {
  const ScriptRunRequest request = ReadScriptRunRequest(frame, ErrorBound);
  if (IsOwnBrowser(record, frame.browserId)) {
    frame.ReturnBool(RunInThisBrowser(frame.browserId, request.Choice(), request.script));
    return;
  }
  request.AddItems(frame);
  Request(native, frame, record);
}

// Navigation of the object's own browser runs in its main frame here; from any other browser
// the browser process does it.
template <typename Native, const char* Script>
void Navigate(Native& native, CallFrame& frame, const Json::Value& record) {
  if (IsOwnBrowser(record, frame.browserId)) {
    EvaluateIn(MainFrameContext(frame.browserId), Script);
    frame.ReturnBool(true);
    return;
  }
  Request(native, frame, record);
}

inline constexpr char kBackScript[] = "history.back()";
inline constexpr char kForwardScript[] = "history.forward()";
inline constexpr char kReloadScript[] = "location.reload()";
inline constexpr char kStopScript[] = "window.stop()";

// printToPDF's settings object as the browser process is sent it. One that no paper can have
// (print_settings.h; a NaN or an Infinity too, which JSON would pass on as a missing member)
// fails the call with "The parameters is invalid." before anything is sent. A member of the
// wrong kind is the browser process's to drop.
Json::Value PrintSettingsArgument(JSCValue* settings);

template <typename Native>
void PrintToPdf(Native& native, CallFrame& frame, const Json::Value& record) {
  // A path holding NUL names no file: the text before the NUL would be printed into instead.
  const std::string path = frame.StringArgument(0);
  if (HoldsNul(path)) throw ScriptError(kIllegalFileName);
  frame.Add(path);
  if (frame.Count() == 2) frame.Add(JsonToText(PrintSettingsArgument(frame.Argument(1))));
  Request(native, frame, record);
}

// The engine builds a request during the script's fetch() or XMLHttpRequest call, before the
// browser process could echo the map back: this process takes the headers at once, and the
// browser process passes them on to the object's other browsers.
template <typename Native>
void SetHeaderMap(Native& native, CallFrame& frame, const Json::Value& record) {
  const Json::Value headers = ArgumentJson(frame.Argument(0));
  SetExtraHeaders(native.Address(), headers);
  frame.Add(JsonToText(headers));
  Request(native, frame, record);
}

template <typename Native>
void ClearHeaderMap(Native& native, CallFrame& frame, const Json::Value& record) {
  SetExtraHeaders(native.Address(), Json::Value());
  Request(native, frame, record);
}

}  // namespace duvo3
