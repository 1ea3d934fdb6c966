/*
 * Gives RendererPageHost its script kind, its script object and access to its record. Every record
 * read and visit uses the page's name together with its window's name, under the kind "page".
 */
#include "windows/renderer/page_host.h"

#include "host/common/shared_state.h"
#include "windows/renderer/member_bodies.h"
#include "windows/renderer/page_members.h"
#include "windows/renderer/page_texts.h"

namespace duvo3 {

const ScriptObjectKind<RendererPageHost>& RendererPageHost::ScriptKind() {
  // Built once, on first use, and shared by every page object.
  static const ScriptObjectKind<RendererPageHost> kind =
      MakeKind<RendererPageHost>(kObjectKindPage, PageProperties(), PageMethods(),
                         {kPageMissingText, kPageMissingText, kPageGetErrorText, kPageSetErrorText});
  return kind;
}

GRef<JSCValue> RendererPageHost::MakeJsObject(JSCContext* context) {
  // The cache key pairs the page's name with its window's name, so two pages with the same name in
  // different windows stay apart.
  return MakeScriptObject<RendererPageHost>(context, ScriptKind(), ScriptObjectKey(name(), winName_),
                                    ResolveStrongly(shared_from_this()));
}

void RendererPageHost::SetThisPageGlobal(JSCContext* context) { SetScriptGlobal(context, kPageGlobalName, *this); }

// Each call reads the shared state afresh, so a record removed by another process shows up as
// null.
Json::Value RendererPageHost::Record() const { return RegistryGet(kObjectKindPage, name(), winName_); }

bool RendererPageHost::VisitRecord(const std::function<void(const Json::Value& record)>& look) const {
  return RegistryVisit(kObjectKindPage, name(), winName_, look);
}

}  // namespace duvo3
