#include "iepage/renderer/ie_page_event_dispatcher.h"

#include <exception>
#include <vector>

#include "host/common/protocol/app_protocol.h"
#include "host/common/protocol/iepage_protocol.h"
#include "host/common/protocol/win_protocol.h"
#include "host/common/shared_state.h"
#include "host/renderer/api/custom_object_store.h"
#include "windows/renderer/win_lookups.h"
#include "host/renderer/renderer_router.h"
#include "iepage/renderer/ie_pages.h"
#include "windows/renderer/win_host.h"

namespace duvo3 {

namespace {

void DropRefusedPage(const EventEnvironment& environment, int browserId, const ObjectMessage& message) {
  DropRefusedNewWindowPage(environment, browserId, message.WindowName());
}

// The IE view's held actions.
std::span<const HeldDecisionRow> IeDecisions() {
  static const std::vector<HeldDecisionRow> rows = {
      {kIePageEventBeforeNavigate2, GoesOnWhen::kFalse, {0, 1}, HostAnswerRoute::kSend},
      {kIePageEventNavigateError, GoesOnWhen::kFalse, {0, 1, 2}, HostAnswerRoute::kSend},
      {kEventGetIEDownload, GoesOnWhen::kFalse, {0}, HostAnswerRoute::kSend},
      {kIePageEventEvaluateNewWindow, GoesOnWhen::kFalse, {0, 1, 2}, HostAnswerRoute::kSend,
       &DropRefusedPage},
      // The new window's URL, then the name of the IE page that shows it.
      {kIePageEventNewWindow2, GoesOnWhen::kNonEmptyText, {0}, HostAnswerRoute::kSend},
  };
  return rows;
}

// The IE page kind's rows serve only IE pages this process holds.
void DeliverEvent(int browserId, WebKitWebPage*, const ObjectMessage& message) {
  if (FindIePage(message.ObjectName(), message.WindowName()) == nullptr) return;
  DispatchIePageCallback(browserId, message, IePageEventEnvironment());
}

}  // namespace

std::shared_ptr<IePageHost> FindIePage(const std::string& pageName, const std::string& winName) {
  std::shared_ptr<RendererWinHost> win = FindWin(winName);
  return win != nullptr ? win->iePages().Find(pageName) : nullptr;
}

EventEnvironment IePageEventEnvironment() {
  EventEnvironment environment = ProcessAppEventEnvironment();
  environment.makeObject = [](JSCContext* context, const ObjectAddress& address) {
    std::shared_ptr<IePageHost> page = FindIePage(address.name, address.winName);
    return page != nullptr ? page->MakeJsObject(context) : GRef<JSCValue>();
  };
  return environment;
}

bool DispatchIePageCallback(int browserId, const ObjectMessage& message, const EventEnvironment& environment) {
  static const EventKindRules rules{IePageEventSchemas(), {}, IeDecisions()};
  return DispatchEventCallback(browserId, message, environment, rules);
}

void DropRefusedNewWindowPage(const EventEnvironment& environment, int browserId, const std::string& winName) {
  CustomObjectStore names;
  std::string pageName;
  try {
    pageName = names.GetStr(kIePageTempNameKey);
  } catch (const std::exception&) {
    // A value that is no text names no page.
  }
  if (pageName.empty()) return;
  if (std::shared_ptr<RendererWinHost> win = FindWin(winName)) {
    RemoveFromFamily(*win, kIePageFamily, pageName);
  } else {
    RegistryRemove(kObjectKindIePage, pageName, winName);
  }
  if (environment.sendToHost) {
    ObjectMessage remove = ObjectMessage::ForWin(kWinRemoveIEPageMessage, false, winName);
    remove.Add(pageName);
    environment.sendToHost(browserId, remove, HostAnswerRoute::kSend);
  }
  // The name stays for the browser process to clear when it removes the page: it also names
  // each newer temporary page, and clearing it here could clear a newer page's name.
}

void RegisterIePageMessages() {
  SetRendererDispatcher(ObjectKind::kIePage,
                        {
                            {kCallbackPrefix, true, ReplyRule::kNoReply, 0, &DeliverEvent},
                        });
}

}  // namespace duvo3
