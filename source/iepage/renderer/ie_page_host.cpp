/*
 * Gives IePageHost its script face and its record access. The object kind is built once from the
 * members' tables and four failure texts. Objects are made per context under the page and window
 * names, and record reads go to the shared registry under kind, page and window.
 */
#include "iepage/renderer/ie_page_host.h"

#include "host/common/shared_state.h"
#include "iepage/renderer/ie_page_members.h"
#include "iepage/renderer/ie_page_texts.h"
#include "windows/renderer/member_bodies.h"

namespace duvo3 {

const ScriptObjectKind<IePageHost>& IePageHost::ScriptKind() {
  static const ScriptObjectKind<IePageHost> kind =
      MakeKind<IePageHost>(kObjectKindIePage, IePageProperties(), IePageMethods(),
                           {kIePageMethodMissingText, kIePageMissingText, kIePageGetErrorText,
                            kIePageSetErrorText});
  return kind;
}

// Keyed by both names, so same-named IE pages of two windows get separate objects.
GRef<JSCValue> IePageHost::MakeJsObject(JSCContext* context) {
  return MakeScriptObject<IePageHost>(context, ScriptKind(), ScriptObjectKey(name(), winName_),
                                      ResolveStrongly(shared_from_this()));
}

Json::Value IePageHost::Record() const { return RegistryGet(kObjectKindIePage, name(), winName_); }

bool IePageHost::VisitRecord(const std::function<void(const Json::Value& record)>& look) const {
  return RegistryVisit(kObjectKindIePage, name(), winName_, look);
}

// A message that cannot be sent has no text of its own for IE pages.
std::string IePageHost::SendFailedText(const std::string&) { return kIePageCallErrorText; }

}  // namespace duvo3
