// dpage's properties and methods. They work as dwin's do, on the page's record (kind "page"
// inside its window) and with messages addressed to the page and its window; no method waits.
#include "host/common/protocol/page_protocol.h"
#include "windows/renderer/member_bodies.h"
#include "windows/renderer/page_members.h"
#include "windows/renderer/page_texts.h"

namespace duvo3 {

namespace {

using A = ArgType;
using Row = MethodRow<RendererPageHost>;

inline constexpr const char* kModifyMessage = kPageModifyPropertyMessage;
inline constexpr const char* kModifyFailed = kPageModifyFailedText;

using Sorts = PropertySorts<RendererPageHost, kModifyMessage, kModifyFailed>;
constexpr auto RO = &Sorts::RO;
constexpr auto Live = &Sorts::Live;
template <WrittenKind Kind>
constexpr auto RW = &Sorts::RW<Kind>;
using enum WrittenKind;

// A name kept for scripts that call it: nothing is done and nothing is sent.
void DoNothing(RendererPageHost&, CallFrame&, const Json::Value&) {}

void SetChild(RendererPageHost& page, CallFrame& frame, const Json::Value& record) {
  frame.Add(jsc_value_to_int32(frame.Argument(0)));
  Request(page, frame, record);
}

ArgCheck E(std::vector<ArgType> types) { return ArgCheck::Exactly(std::move(types)); }
ArgCheck None() { return ArgCheck::None(); }

}  // namespace

const std::vector<MethodRow<RendererPageHost>>& PageMethodRows() {
  static const std::vector<MethodRow<RendererPageHost>> rows = {
      {"addListener", E({A::kString, A::kFunction}), &AddListener<RendererPageHost>},
      {"removeListener", E({A::kString}), &RemoveListener<RendererPageHost>},
      {"showDevTools", None(), &Request<RendererPageHost>},
      {"closeDevTools", None(), &Request<RendererPageHost>},
      {"setFocus", None(), &Request<RendererPageHost>},
      // executeJavaScript checks its own mixed rule.
      {"executeJavaScript", None(), &ExecuteJavaScript<RendererPageHost, 2>},
      {"bringToFront", None(), &Request<RendererPageHost>},
      {"goBack", None(), &Navigate<RendererPageHost, kBackScript>},
      {"goForward", None(), &Navigate<RendererPageHost, kForwardScript>},
      {"reload", None(), &Navigate<RendererPageHost, kReloadScript>},
      // A web process cannot bypass the cache: the browser process always reloads.
      {"reloadIgnoreCache", None(), &Request<RendererPageHost>},
      {"stopLoad", None(), &Navigate<RendererPageHost, kStopScript>},
      {"print", None(), &Request<RendererPageHost>},
      {"printToPDF", ArgCheck::Forms(ArgCheck::Op::kAtMost, 1, {{{A::kString}}, {{A::kString, A::kObject}}}),
       &PrintToPdf<RendererPageHost>},
      {"clearHistory", None(), &DoNothing},
      {"setChild", E({A::kInt}), &SetChild},
      {"setHeaderMap", E({A::kObject}), &SetHeaderMap<RendererPageHost>},
      {"clearHeaderMap", None(), &ClearHeaderMap<RendererPageHost>},
  };
  return rows;
}

std::vector<ScriptProperty<RendererPageHost>> PageProperties() {
  return {
      RO("name"), RO("type"), RO("isView"), RO("winName"), Live("canGoBack"), Live("canGoForward"),
      Live("source"), Live("text"), RO("webSecurity"), RO("ignoreCertificateErrors"),
      Live("mainFrameUrl"),
      RW<kText>("url"), RW<kInt>("width"), RW<kInt>("height"), RW<kInt>("top"), RW<kInt>("left"),
      RW<kFlag>("visible"), RW<kFlag>("enabled"), RW<kFlag>("akLeft"), RW<kFlag>("akTop"),
      RW<kFlag>("akRight"), RW<kFlag>("akBottom"), RW<kInt>("dragType"), RW<kNumber>("zoomLevel"),
      RW<kText>("customCss"), RW<kText>("defaultDownloadPath"), RW<kFlag>("showDownloadDlg"),
      RW<kFlag>("silentDownload"),
  };
}

std::vector<ScriptMethod<RendererPageHost>> PageMethods() { return MethodsOf<RendererPageHost, &PageMethodRows>(); }

}  // namespace duvo3
