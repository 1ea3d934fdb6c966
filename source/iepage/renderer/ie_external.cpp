/*
 * Builds window.external for documents in IE views: each context gets an object bound to its
 * view's browser id, and the object's five methods run in this process. createEvent adds a name to
 * a per-view list that all of the view's documents share. raiseEvent checks that list, sends a
 * waiting "RaiseEvent" message to the browser process and turns the answer into a boolean. getStr
 * and putStr go to the shared custom store, and sixteenToTen converts through BigInt.
 */
#include "iepage/renderer/ie_external.h"

#include <jsc/jsc.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/common/peer_messaging.h"
#include "host/common/reply_store.h"
#include "host/common/protocol/iepage_protocol.h"
#include "host/renderer/api/api_object.h"
#include "host/renderer/api/custom_object_store.h"
#include "host/renderer/api/script_object.h"
#include "host/renderer/context_installers.h"
#include "host/renderer/process_app.h"
#include "lib/base/text.h"
#include "lib/crypto/bigint.h"
#include "lib/script/call_arguments.h"
#include "lib/script/gchar_ptr.h"
#include "lib/script/script_value.h"

namespace duvo3 {

namespace {

using system_call::BoolResult;
using system_call::TextArg;
using system_call::TextResult;

inline constexpr const char* kExternalGlobalName = "external";

// The view whose documents the object serves; its declared events outlive its documents.
struct IeExternal {
  int browserId = 0;
};

// Keyed by browser id, so every document a view loads reads the same list, and the first lookup of
// an id makes an empty one. A name declared twice is stored twice, which the search in RaiseEvent
// does not mind.
std::vector<std::string>& DeclaredEvents(int browserId) {
  static std::map<int, std::vector<std::string>> declared;
  return declared[browserId];
}

// A value of raiseEvent as it travels: a boolean is "1" or "0", anything else its text.
std::string RaisedValueText(JSCValue* value) {
  // For example, raiseEvent("Save", true, 5) sends the items "Save", "1" and "5"; a value whose
  // text conversion fails sends the empty text.
  if (jsc_value_is_boolean(value)) return jsc_value_to_boolean(value) ? "1" : "0";
  if (jsc_value_is_string(value)) return ScriptStringToUtf8(value);
  GCharPtr text(jsc_value_to_string(value));
  return text ? std::string(text.get()) : std::string();
}

ScriptCallResult CreateEvent(IeExternal& external, const ScriptCall& call) {
  DeclaredEvents(external.browserId).push_back(TextArg(call, 0));
  return BoolResult(call, true);
}

ScriptCallResult RaiseEvent(IeExternal& external, const ScriptCall& call) {
  const std::string name = call.arguments.empty() ? std::string() : RaisedValueText(call.arguments[0]);
  const std::vector<std::string>& declared = DeclaredEvents(external.browserId);
  const std::optional<BrowserIdentity> identity = CurrentProcessApp().Identity(external.browserId);
  // An undeclared name, or a view whose browser identity this process does not know, answers false
  // without sending anything.
  if (std::find(declared.begin(), declared.end(), name) == declared.end() || !identity) {
    return BoolResult(call, false);
  }
  const ObjectAddress page{ObjectKind::kIePage, identity->name, identity->pname};
  // Sent as a waiting call, so the browser process files an answer that CallPeerProcess below
  // collects.
  ObjectMessage message = ObjectMessage::To(page, kIePageRaiseEventMessage, true);
  message.Add(name);
  for (std::size_t n = 1; n < call.arguments.size(); ++n) {
    message.Add(RaisedValueText(call.arguments[n]));
  }
  // Checked against the IE page's request schemas before it leaves.
  CheckRequest(IePageRequests(), message);
  const CallOutcome outcome = CallPeerProcess(PeerProcess::kBrowser, external.browserId, message, kCallTimeout);
  // A timeout, a missing answer or a non-boolean answer all read as false.
  return BoolResult(call, outcome.answered() && outcome.answer.isBool() && outcome.answer.asBool());
}

ScriptCallResult GetStr(IeExternal&, const ScriptCall& call) {
  CustomObjectStore store;
  try {
    return TextResult(call, store.GetStr(TextArg(call, 0)));
  } catch (const std::exception&) {
    // A shared value that is no text reads as the empty text here.
    return TextResult(call, std::string());
  }
}

ScriptCallResult PutStr(IeExternal&, const ScriptCall& call) {
  CustomObjectStore store;
  store.PutStr(TextArg(call, 0), TextArg(call, 1));
  return BoolResult(call, true);
}

// A text with a digit outside the base gives the empty text.
ScriptCallResult SixteenToTen(IeExternal&, const ScriptCall& call) {
  try {
    std::string decimal = BigInt::Zorv(TextArg(call, 0)).toDecimalText();
    // Commas that toDecimalText may put between the digits are removed, so "ff" gives "255".
    ReplaceAll(decimal, ",", "");
    return TextResult(call, decimal);
  } catch (const std::exception&) {
    return TextResult(call, std::string());
  }
}

const ScriptObjectKind<IeExternal>& ExternalKind() {
  // Built once; it has no properties, and no row checks arguments, so each handler reads its own
  // arguments.
  static const ScriptObjectKind<IeExternal> kind{
      kExternalGlobalName,
      {},
      {
          {"createEvent", ArgCheck::None(), CreateEvent},
          {"raiseEvent", ArgCheck::None(), RaiseEvent},
          {"getStr", ArgCheck::None(), GetStr},
          {"putStr", ArgCheck::None(), PutStr},
          {"sixteenToTen", ArgCheck::None(), SixteenToTen},
      },
  };
  return kind;
}

}  // namespace

void RegisterIeExternalInstaller() {
  SetContextInstaller(ContextSlot::kIeExternal,
                      ContextInstaller{
                          [](const ContextSetup& setup) {
                            // Each new context gets its own IeExternal, which holds only the
                            // view's browser id; the declared events live in DeclaredEvents, not
                            // here.
                            auto external = std::make_shared<IeExternal>(IeExternal{setup.browserId});
                            GRef<JSCValue> object = BuildScriptObject(
                                setup.context, ExternalKind(), ResolveStrongly(external));
                            DefineScriptGlobal(setup.context, kExternalGlobalName, object.get());
                          },
                          nullptr});
}

}  // namespace duvo3
