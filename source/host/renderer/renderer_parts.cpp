#include "host/renderer/renderer_parts.h"

#include "host/renderer/events/app_event_dispatcher.h"
#include "host/renderer/events/console_forwarder.h"
#include "host/renderer/process_app.h"
#include "iepage/renderer/ie_external.h"
#include "iepage/renderer/ie_menu_hit.h"
#include "iepage/renderer/ie_page_event_dispatcher.h"
#include "iepage/renderer/ie_pages.h"
#include "services/renderer/service_kinds.h"
#include "services/renderer/tray_event_dispatcher.h"
#include "services/renderer/tray_family.h"
#include "system/renderer/system_object.h"
#include "windows/renderer/win_family.h"
#include "windows/renderer/win_renderer_parts.h"

namespace duvo3 {

void RegisterKinds() {
  // dapp lists the windows' methods first, then the trays', then the services' objects'.
  RegisterWinFamily();
  // dwin's IE pages come from their own subsystem.
  RegisterWinIePages();
  RegisterTrayFamily();
  RegisterServiceKinds();
}

void RegisterRendererParts() {
  RegisterKinds();
  // "duvo" on every trusted context, before dapp.
  RegisterSystemObjectInstaller();
  // "dapp" on every trusted context.
  RegisterAppObjectInstaller();
  // The application's messages: its headers, shared functions and events.
  RegisterAppMessages();
  // "dwin" on the contexts of windows' and pages' browsers, "dpage" on pages'.
  RegisterWinObjectInstaller();
  RegisterPageObjectInstaller();
  // The windows' and the pages' messages.
  RegisterWinMessages();
  RegisterPageMessages();
  // The IE pages' events and the events their documents raise.
  RegisterIePageMessages();
  // The trays' events.
  RegisterTrayMessages();
  // window.external, in the web processes of IE views only.
  RegisterIeExternalInstaller();
  // The tables under the context menus of IE views, in their web processes only.
  WatchIeContextMenus();
  // Every page's console messages, extra request headers and posted forms.
  WatchNewPages();
}

}  // namespace duvo3
