#include "windows/renderer/win_event_dispatcher.h"

#include <memory>
#include <string>
#include <vector>

#include "host/common/protocol/page_protocol.h"
#include "host/common/protocol/win_protocol.h"
#include "host/common/shared_state.h"
#include "host/renderer/api/app_object.h"
#include "host/renderer/api/listener_map.h"
#include "windows/renderer/context_hosts.h"
#include "windows/renderer/win_lookups.h"
#include "windows/renderer/page_host.h"
#include "windows/renderer/win_host.h"

namespace duvo3 {

namespace {

// The certificate's texts follow the URL and the error code.
constexpr int kCertificateFirstItem = 2;

// The window's and page's held actions.
std::span<const HeldDecisionRow> Decisions() {
  static const std::vector<HeldDecisionRow> rows = {
      {kWinEventCloseQuery, GoesOnWhen::kFalse, {}, HostAnswerRoute::kPost},
      {kWinEventBeforePopup, GoesOnWhen::kFalse, {}, HostAnswerRoute::kPost},
      // The URL and the requesting frame's id item, which the host opens the URL in.
      {kWinEventOpenUrlFromTab, GoesOnWhen::kFalse, {0, 3}, HostAnswerRoute::kSend},
      // A certificate is always answered: a listener that throws or returns anything but
      // true or "true" refuses it.
      {kWinEventCertificateError, GoesOnWhen::kAlways, {0}, HostAnswerRoute::kPost},
  };
  return rows;
}

// The certificate object of "OnCertificateError", made of its items after the URL and code.
std::span<const ItemsObjectArgument> CertificateArgument() {
  static const ItemsObjectArgument rows[] = {
      {kWinEventCertificateError, kCertificateFirstItem, CertificateObjectMembers()}};
  return rows;
}

std::string TextArgument(const ObjectMessage& message, Json::ArrayIndex n) {
  const Json::Value& item = message.Argument(n);
  return item.isString() ? item.asString() : std::string();
}

}  // namespace

const EventKindRules& WinEventRules() {
  static const EventKindRules rules{WinEventSchemas(), CertificateArgument(), Decisions()};
  return rules;
}

const EventKindRules& PageEventRules() {
  static const EventKindRules rules{PageEventSchemas(), CertificateArgument(), Decisions()};
  return rules;
}

EventEnvironment PageEventEnvironment() {
  EventEnvironment environment = ProcessAppEventEnvironment();
  environment.makeObject = [](JSCContext* context, const ObjectAddress& address) {
    std::shared_ptr<RendererPageHost> page = FindPage(address.name, address.winName);
    return page != nullptr ? page->MakeJsObject(context) : GRef<JSCValue>();
  };
  return environment;
}

bool DispatchPageCallback(int browserId, const ObjectMessage& message,
                          const EventEnvironment& environment) {
  return DispatchEventCallback(browserId, message, environment, PageEventRules());
}

EventEnvironment WinEventEnvironment() {
  EventEnvironment environment = ProcessAppEventEnvironment();
  environment.makeObject = [](JSCContext* context, const ObjectAddress& address) {
    std::shared_ptr<RendererWinHost> win = FindWin(address.name);
    return win != nullptr ? win->MakeJsObject(context) : GRef<JSCValue>();
  };
  return environment;
}

bool DispatchWinCallback(int browserId, const ObjectMessage& message,
                         const EventEnvironment& environment) {
  return DispatchEventCallback(browserId, message, environment, WinEventRules());
}

void CopyWinListener(int browserId, const ObjectMessage& message) {
  const std::string source = message.ObjectName();
  const std::string target = TextArgument(message, 0);
  const std::string event = TextArgument(message, 1);
  if (target.empty()) return;
  ListenerMap& listeners = ScriptListeners();
  GRef<JSCValue> function = listeners.Find({ObjectKind::kWin, source, event});
  if (function && !listeners.Find({ObjectKind::kWin, target, event})) {
    listeners.Set({ObjectKind::kWin, target, event}, std::move(function));
  }
  AppObject* app = AppObjectInstance();
  if (app == nullptr || app->Objects<RendererWinHost>().Contains(target)) return;
  // A tab window's new tab is a window of its own, whose events may come to this process
  // before any of its documents asks for dwin; other windows are not copied.
  const Json::Value record = RegistryGet(kObjectKindWin, target);
  if (!record.isObject()) return;
  const Json::Value& style = record[kWinRecordRuntimeStyle];
  if (!style.isInt() || style.asInt() != kChromeRuntimeStyle) return;
  app->Objects<RendererWinHost>().Insert(target, std::make_shared<RendererWinHost>(record, target, browserId));
}

}  // namespace duvo3
