// An IE page's properties and methods. Reads come from the IE page's record (kind "iepage"
// inside its window); writes and methods are messages to the IE page and its window, which the
// browser process carries out. No method waits, and none acts in this process: the IE view
// shows its document in a web process of its own.
#include "host/common/protocol/iepage_protocol.h"
#include "iepage/renderer/ie_page_members.h"
#include "iepage/renderer/ie_page_texts.h"
#include "windows/renderer/member_bodies.h"

namespace duvo3 {

namespace {

using A = ArgType;
using Row = MethodRow<IePageHost>;

inline constexpr const char* kModifyMessage = kIePageModifyPropertyMessage;
inline constexpr const char* kModifyFailed = kIePageSetErrorText;

using Sorts = PropertySorts<IePageHost, kModifyMessage, kModifyFailed>;
constexpr auto RO = &Sorts::RO;
template <WrittenKind Kind>
constexpr auto RW = &Sorts::RW<Kind>;
using enum WrittenKind;

// A name kept for scripts that call it: nothing is done, nothing is sent, nothing is returned.
void DoNothing(IePageHost&, CallFrame&, const Json::Value&) {}

void RunScript(IePageHost& page, CallFrame& frame, const Json::Value& record) {
  frame.Add(frame.StringArgument(0));
  Request(page, frame, record);
}

ArgCheck E(std::vector<ArgType> types) { return ArgCheck::Exactly(std::move(types)); }
ArgCheck None() { return ArgCheck::None(); }

}  // namespace

const std::vector<MethodRow<IePageHost>>& IePageMethodRows() {
  static const std::vector<MethodRow<IePageHost>> rows = {
      {"addListener", E({A::kString, A::kFunction}), &AddListener<IePageHost>},
      {"removeListener", E({A::kString}), &RemoveListener<IePageHost>},
      {"setFocus", None(), &Request<IePageHost>},
      {"executeJavaScript", E({A::kString}), &RunScript},
      {"bringToFront", None(), &Request<IePageHost>},
      {"goBack", None(), &Request<IePageHost>},
      {"goForward", None(), &Request<IePageHost>},
      {"reload", None(), &Request<IePageHost>},
      {"reloadIgnoreCache", None(), &Request<IePageHost>},
      {"stopLoad", None(), &Request<IePageHost>},
      {"print", None(), &Request<IePageHost>},
      {"clearHistory", None(), &DoNothing},
  };
  return rows;
}

std::vector<ScriptProperty<IePageHost>> IePageProperties() {
  return {
      RO("name"), RO("type"), RO("winName"), RO("silent"),
      RW<kText>("url"), RW<kInt>("width"), RW<kInt>("height"), RW<kInt>("top"), RW<kInt>("left"),
      RW<kFlag>("visible"), RW<kFlag>("enabled"), RW<kFlag>("akLeft"), RW<kFlag>("akTop"),
      RW<kFlag>("akRight"), RW<kFlag>("akBottom"), RW<kInt>("dragType"), RW<kNumber>("zoomLevel"),
      RW<kText>("customCss"), RW<kIntList>("disabledPopupMenus"),
      RW<kIntList>("disabledPopupMenuItems"),
  };
}

std::vector<ScriptMethod<IePageHost>> IePageMethods() { return MethodsOf<IePageHost, &IePageMethodRows>(); }

}  // namespace duvo3
