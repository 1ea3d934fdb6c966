#include "services/renderer/service_kinds.h"

#include <type_traits>

#include "host/renderer/api/app_methods.h"
#include "host/renderer/api/app_object.h"
#include "host/renderer/web_extension.h"
#include "lib/base/files.h"
#include "lib/base/text.h"
#include "services/renderer/db_object.h"
#include "services/renderer/reg_object.h"
#include "services/renderer/text_file_object.h"
#include "services/renderer/transfer_common.h"
#include "services/renderer/transfer_task_object.h"
#include "services/renderer/upload_task_object.h"
#include "services/renderer/xls_object.h"

namespace duvo3 {

namespace {

template <typename T>
ObjectMap<T>& Held(AppObject& app) {
  return app.Objects<T>();
}

std::shared_ptr<DbObject> MakeDb(AppObject& app, const std::string& name, const FamilyCall& call) {
  // Normalised as the path goes to the database; a text holding NUL stays whole and names no
  // file.
  const std::string path = call.frame.StringArgument(1);
  return std::make_shared<DbObject>(app.applicationBrowserId(), name, HoldsNul(path) ? path : NormalizeUtf8(path));
}
std::shared_ptr<RegObject> MakeReg(AppObject& app, const std::string& name, const FamilyCall&) {
  return std::make_shared<RegObject>(app.applicationBrowserId(), name);
}
std::shared_ptr<TextFileObject> MakeTextFile(AppObject& app, const std::string& name, const FamilyCall&) {
  return std::make_shared<TextFileObject>(app.applicationBrowserId(), name);
}
std::shared_ptr<XlsObject> MakeXls(AppObject&, const std::string& name, const FamilyCall&) {
  return std::make_shared<XlsObject>(0, name);
}

constexpr ObjectFamily<AppObject, DbObject> kDbFamily{
    ObjectKind::kDb, &Held<DbObject>, kDbAlreadyExists, ExistenceCheck::kThisProcess, {}, false, &MakeDb};
constexpr ObjectFamily<AppObject, RegObject> kRegFamily{
    ObjectKind::kReg, &Held<RegObject>, kRegAlreadyExists, ExistenceCheck::kThisProcess, {}, false, &MakeReg};
constexpr ObjectFamily<AppObject, TextFileObject> kTextFileFamily{
    ObjectKind::kTextFile, &Held<TextFileObject>, kTextFileAlreadyExists, ExistenceCheck::kThisProcess,
    {}, false, &MakeTextFile};
// Workbooks are checked against the shared registry, like windows and trays, and their remove
// is true for any name.
constexpr ObjectFamily<AppObject, XlsObject> kXlsFamily{
    ObjectKind::kXls, &Held<XlsObject>, kXlsAlreadyExists, ExistenceCheck::kSharedRegistry, {}, true, &MakeXls};
// Transfer tasks have a create of their own; their listeners go with them.
constexpr ObjectFamily<AppObject, DownloadTaskObject> kDownloadTaskFamily{
    ObjectKind::kDownloadTask, &Held<DownloadTaskObject>, nullptr, ExistenceCheck::kThisProcess,
    kDownloadTaskEvents, false, nullptr};
constexpr ObjectFamily<AppObject, UploadTaskObject> kUploadTaskFamily{
    ObjectKind::kUploadTask, &Held<UploadTaskObject>, nullptr, ExistenceCheck::kThisProcess,
    kUploadTaskEvents, false, nullptr};

// createDownloadTask and createUploadTask: a task under a new id, from an address and a file
// when the call gives both as texts.
void CreateTransferTask(AppObject& app, CallFrame& frame) {
  const std::string id = NewGuidText();
  std::string url;
  std::string fileName;
  if (frame.Count() >= 3) throw ScriptError(kParamsInvalid);
  if (frame.Count() == 2 && jsc_value_is_string(frame.Argument(0)) &&
      jsc_value_is_string(frame.Argument(1))) {
    const std::string path = frame.StringArgument(1);
    // An upload sends a file that is there: it makes nothing on disk.
    const bool made = frame.call.name == "createUploadTask" ? CanOpenFile(path) : CreatePathOnDisk(path);
    if (!made) throw ScriptError(kIllegalFileName);
    url = frame.StringArgument(0);
    fileName = path;
  }
  // Other calls make a task without address or file, which the script completes later.
  auto create = [&](const auto& family) {
    using Task = typename std::remove_cvref_t<decltype(family)>::Object;
    CreateInFamily(app, family, id, [&] { return std::make_shared<Task>(id, url, fileName); });
    frame.Return(GetFromFamily(app, family, frame.context, id, frame.browserId));
  };
  if (frame.call.name == "createUploadTask") {
    create(kUploadTaskFamily);
  } else {
    create(kDownloadTaskFamily);
  }
}

// The task families' rows: their create checks its own arguments, as some wrong calls still
// make a task.
template <const auto& Family>
std::vector<ScriptMethod<AppObject>> TaskMethods(const std::string& word) {
  std::vector<ScriptMethod<AppObject>> rows = FamilyMethods<Family>(word, ArgCheck::None());
  rows.front().body = &InFrame<AppObject, &CreateTransferTask>;
  return rows;
}

}  // namespace

void RegisterTransferSettings() {
  AddExtensionDataReader([](const Json::Value& data) {
    const Json::Value& rule = data[kExtensionDataIgnoreCertificateErrors];
    SetTransfersIgnoreCertificateErrors(rule.isBool() && rule.asBool());
  });
}

void RegisterServiceKinds() {
  const ArgCheck name = ArgCheck::Exactly({ArgType::kString});
  for (auto rows : {FamilyMethods<kDbFamily>("DB", ArgCheck::Exactly({ArgType::kString, ArgType::kString})),
                    FamilyMethods<kRegFamily>("Reg", name), FamilyMethods<kTextFileFamily>("TextFile", name),
                    FamilyMethods<kXlsFamily>("Xls", name)}) {
    AddAppMethods(AppMethodPlace::kBeforeSharedValues, std::move(rows));
  }
  AddAppMethods(AppMethodPlace::kAfterClose, TaskMethods<kDownloadTaskFamily>("DownloadTask"));
  AddAppMethods(AppMethodPlace::kAfterClose, TaskMethods<kUploadTaskFamily>("UploadTask"));
  RegisterTransferSettings();
}

}  // namespace duvo3
