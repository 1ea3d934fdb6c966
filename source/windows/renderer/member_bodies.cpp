/*
 * Holds the plain helpers behind the shared dwin and dpage bodies. They read a record's browser
 * id, check printToPDF settings before anything is sent, pick which live reads stay in this
 * process, and route a live read either to the browser process or to the process of the browser
 * that owns the document.
 */
#include "windows/renderer/member_bodies.h"

#include <cmath>
#include <stdexcept>

#include "host/common/reply_store.h"
#include "lib/base/error.h"
#include "lib/script/gobject_ref.h"
#include "windows/common/print_settings.h"

namespace duvo3 {

bool IsOwnBrowser(const Json::Value& record, int browserId) {
  // Because a record without an id reads as 0, a browser id of 0 never counts as the owner.
  return RecordBrowserId(record) == browserId && browserId != 0;
}

int RecordBrowserId(const Json::Value& record) {
  // A record that is not an object, or whose member is not an int, gives 0.
  return record.isObject() && record["browserId"].isInt() ? record["browserId"].asInt() : 0;
}

Json::Value PrintSettingsArgument(JSCValue* settings) {
  JSCContext* context = jsc_value_get_context(settings);
  // Each numeric setting is checked before the whole object is converted, because that conversion
  // would hide a NaN or Infinity.
  for (const char* key : kPdfNumberSettings) {
    GRef<JSCValue> value(jsc_value_object_get_property(settings, key));
    // A getter that throws gives no setting, as in the conversion below.
    if (jsc_context_get_exception(context) != nullptr) {
      jsc_context_clear_exception(context);
      throw ScriptError(kParamsInvalid);
    }
    // An absent or non-number setting passes here; only a non-finite number fails.
    if (value && jsc_value_is_number(value.get()) && !std::isfinite(jsc_value_to_double(value.get()))) {
      throw ScriptError(kParamsInvalid);
    }
  }
  Json::Value json = ArgumentJson(settings);
  bool fits = true;
  try {
    // If reading the setup throws, `fits` stays true and the settings are sent as they are.
    fits = PdfPageSetupFits(PdfPageSetupOf(json));
  } catch (...) {
    // A member of the wrong kind: the browser process drops the print, and its log says why.
  }
  if (!fits) throw ScriptError(kParamsInvalid);
  return json;
}

std::optional<MainFrameRead> LocalReadOf(const std::string& property) {
  if (property == "source") return MainFrameRead::kSource;
  if (property == "text") return MainFrameRead::kText;
  if (property == "mainFrameUrl") return MainFrameRead::kUrl;
  return std::nullopt;  // the history is known only to the browser process
}

Json::Value AskBrowserProcess(const ObjectAddress& address, std::span<const RequestSchema> requests, int browserId,
                              const std::string& property, int documentOwner) {
  const std::string messageName = MethodMessageName(property);
  ObjectMessage message = ObjectMessage::To(address, messageName, true);
  message.Add(browserId);
  CheckRequest(requests, message);
  // An owner of 0, or the caller's own browser, sends the read to the browser process.
  const CallOutcome outcome = documentOwner != 0 && documentOwner != browserId
                                  ? CallPeerPage(browserId, documentOwner, message, kCallTimeout)
                                  : CallPeerProcess(PeerProcess::kBrowser, browserId, message, kCallTimeout);
  // Only a message that could not be sent throws; a time-out or a missing answer gives null.
  if (outcome.status == CallStatus::kNotSent) throw Error("the live read could not be sent");
  return outcome.answered() ? outcome.answer : Json::Value();
}

std::optional<std::string> ReadLiveHere(int owner, int callerBrowserId, MainFrameRead what) {
  if (owner == 0) return std::nullopt;
  std::optional<std::string> text = ReadMainFrame(owner, what);
  // For example, the own browser with no main frame reads the source as "". The address, or
  // another browser's markup, gives nullopt, and the caller then asks elsewhere.
  if (text || what == MainFrameRead::kUrl || owner != callerBrowserId) return text;
  return std::string();
}

}  // namespace duvo3
