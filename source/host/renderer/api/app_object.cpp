/*
 * Holds the render process's single AppObject in a never-freed slot, which is handed out as a raw
 * pointer or a shared copy, or replaced whole; the object's name, send-failure text and request
 * rows come from the process settings and the application texts.
 */
#include "host/renderer/api/app_object.h"

#include "host/common/app_registry.h"
#include "host/common/protocol/app_protocol.h"
#include "host/common/shared_state.h"
#include "host/renderer/api/app_texts.h"
#include "host/renderer/api/listener_map.h"
#include "host/renderer/api/script_contexts.h"
#include "host/common/app_settings.h"
#include "lib/base/files.h"
#include "lib/base/text.h"

namespace duvo3 {

namespace {

std::shared_ptr<AppObject>& Instance() {
  // Never destroyed: the shared values it holds are script values of contexts that the engine
  // may have torn down before static destruction runs.
  static auto* instance = new std::shared_ptr<AppObject>;
  return *instance;
}

}  // namespace

// state_ is set before functions_ receives it only because it is declared first in the class;
// swapping the two declarations would hand the handler an empty pointer.
AppObject::AppObject(int applicationBrowserId)
    : applicationBrowserId_(applicationBrowserId),
      state_(std::make_shared<AppState>()),
      functions_(std::make_shared<CustomFuncJsHandler>(state_)) {}

std::string AppObject::name() const { return ProcessSettings().app_name; }

std::string AppObject::SendFailedText(const std::string& method) { return AppSendFailedText(method); }

std::span<const RequestSchema> AppObject::Requests() { return AppRequests(); }

std::string AppRecordNames(const char* mapMember) {
  const Json::Value document = RegistryGetAppMembers({mapMember});
  Json::Value names(Json::arrayValue);
  // A missing record, or a member that is no object, gives an empty array;
  // {"winMap":{"main":{},"b":{}}} gives ["b","main"].
  if (document.isObject() && document[mapMember].isObject()) {
    for (const std::string& name : document[mapMember].getMemberNames()) names.append(name);
  }
  return JsonToText(names);
}

AppObject* AppObjectInstance() { return Instance().get(); }
std::shared_ptr<AppObject> AppObjectShared() { return Instance(); }
void ReplaceAppObject(std::shared_ptr<AppObject> app) { Instance() = std::move(app); }

}  // namespace duvo3
