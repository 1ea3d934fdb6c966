// What the browser learns of its page's frames: where the navigations it let go went, and the
// loads of the frames' documents as the page's web process tells them.
#include <utility>

#include "engine/browser.h"
#include "engine/browser_parts.h"
#include "lib/messaging/frame_load_message.h"

namespace duvo3 {

namespace {

std::int64_t NowMs() { return g_get_monotonic_time() / 1000; }

}  // namespace

void Browser::NoteLetGo(NavigationRequest navigation) {
  navigationReports_.Decided(std::move(navigation), NowMs());
  // Told at the latest when its wait is over.
  After(static_cast<guint>(NavigationReports::kWaitMs), [](Browser& browser) { browser.TellNavigations(); });
}

void Browser::TellNavigations() {
  // A listener that makes the view do something may tell more meanwhile: those wait their turn.
  if (tellingNavigations_) return;
  tellingNavigations_ = true;
  struct Telling {
    bool& flag;
    ~Telling() { flag = false; }
  } telling{tellingNavigations_};
  for (bool told = true; told && !closed_;) {
    told = false;
    for (NavigationRequest& navigation : navigationReports_.Take(NowMs())) {
      if (closed_) return;
      Emit({BrowserEventKind::kNavigationPlaced, std::move(navigation)});
      told = true;
    }
    while (!closed_ && !eventsAfterNavigations_.empty() &&
           navigationReports_.Told(eventsAfterNavigations_.front().first)) {
      BrowserEvent event = std::move(eventsAfterNavigations_.front().second);
      eventsAfterNavigations_.pop_front();
      Emit(std::move(event));
      told = true;
    }
  }
}

void Browser::EmitAfterNavigation(std::uint64_t navigation, BrowserEvent event) {
  eventsAfterNavigations_.emplace_back(navigation, std::move(event));
  TellNavigations();
}

void Browser::HandleFrameDocument(GVariant* parameters) {
  if (closed_ || parameters == nullptr ||
      !g_variant_is_of_type(parameters, G_VARIANT_TYPE(kFrameDocumentParameterType))) {
    return;
  }
  const gchar* url = nullptr;
  guint64 frameId = 0;
  const gchar* origin = nullptr;
  gboolean mainFrame = FALSE;
  g_variant_get(parameters, "(&st&sb)", &url, &frameId, &origin, &mainFrame);
  documents_.Told(Text(url), Text(origin), mainFrame);
  if (mainFrame) {
    // Its response (if it had one) opened the clipboard by its address alone.
    if (!ScriptMayUseClipboard(documents_.MainName())) SetScriptClipboard(false);
  } else {
    // Documents made without a response (srcdoc, about:blank) are first seen here.
    CloseClipboardFor(ViewDocuments::Name(Text(url), Text(origin)));
  }
  if (mainFrame) return;
  navigationReports_.FrameDocumentShown(Text(url), std::to_string(frameId));
  TellNavigations();
}

void Browser::HandleSilentFrame(GVariant* parameters) {
  if (closed_ || parameters == nullptr ||
      !g_variant_is_of_type(parameters, G_VARIANT_TYPE(kSilentFrameParameterType))) {
    return;
  }
  const gchar* shown = nullptr;
  g_variant_get(parameters, "(&s)", &shown);
  documents_.Told(Text(shown), ViewDocuments::kOpaque, false);
}

void Browser::HandleMainHistory(GVariant* parameters) {
  if (closed_ || parameters == nullptr ||
      !g_variant_is_of_type(parameters, G_VARIANT_TYPE(kMainHistoryParameterType))) {
    return;
  }
  gint32 count = 0;
  g_variant_get(parameters, "(i)", &count);
  // The entry the call goes to, as the engine will ask to load it; none, and the call goes
  // nowhere.
  WebKitBackForwardListItem* item =
      webkit_back_forward_list_get_nth_item(webkit_web_view_get_back_forward_list(view()), count);
  if (item != nullptr) documents_.MainAskedHistory(HistoryUrl(item));
}

void Browser::HandleFrameLoad(GVariant* parameters) {
  if (closed_ || parameters == nullptr ||
      !g_variant_is_of_type(parameters, G_VARIANT_TYPE(kFrameLoadEndParameterType))) {
    return;
  }
  const gchar* url = nullptr;
  g_variant_get(parameters, "(&s)", &url);
  LoadEnd end;
  end.url = Text(url);
  // A document the engine made without a response of its own (about:blank, srcdoc) has none.
  if (std::optional<int> status = documents_.StatusOf(end.url)) end.httpStatusCode = *status;
  // After the frame's navigation.
  EmitAfterNavigation(navigationReports_.FrameDocumentLoaded(end.url),
                      {BrowserEventKind::kFrameLoadComplete, end});
}

}  // namespace duvo3
