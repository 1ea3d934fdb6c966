// Prints the tables the script objects, events, option parsers and start-up files are built
// from, as one JSON document on standard output: scripts/api-docs.py merges it with the
// hand-written meanings in docs/api/src into the API reference in docs/api. Everything here is
// read from the real tables (or, for the options, from what the real parsers write back), so
// a member added to a table shows in the reference once it is regenerated.
#include <iostream>
#include <span>
#include <string>
#include <vector>

#include <json/json.h>

#include "host/common/protocol/app_protocol.h"
#include "host/common/protocol/iepage_protocol.h"
#include "host/common/protocol/page_protocol.h"
#include "host/common/protocol/win_protocol.h"
#include "host/renderer/api/app_object.h"
#include "services/renderer/db_object.h"
#include "services/renderer/reg_object.h"
#include "services/renderer/text_file_object.h"
#include "services/renderer/transfer_task_object.h"
#include "services/renderer/upload_task_object.h"
#include "services/renderer/xls_object.h"
#include "host/renderer/renderer_parts.h"
#include "host/startup/config_file.h"
#include "host/startup/manifest.h"
#include "iepage/renderer/ie_page_members.h"
#include "host/common/app_settings.h"
#include "lib/base/files.h"
#include "services/renderer/tray_object.h"
#include "system/renderer/system_object.h"
#include "windows/common/page_options.h"
#include "windows/common/window_options.h"
#include "windows/renderer/member_bodies.h"
#include "windows/renderer/page_members.h"
#include "windows/renderer/win_members.h"

namespace duvo3 {
namespace {

// Gives the word the reference uses for an argument type; a value outside the listed cases falls
// through to "?".
const char* TypeWord(ArgType type) {
  switch (type) {
    case ArgType::kString: return "string";
    case ArgType::kBool: return "bool";
    case ArgType::kInt: return "int";
    case ArgType::kUint: return "uint";
    case ArgType::kNumber: return "number";
    case ArgType::kNull: return "null";
    case ArgType::kArray: return "array";
    case ArgType::kFunction: return "function";
    case ArgType::kObject: return "object";
    case ArgType::kAny: return "any";
  }
  return "?";
}

// Gives the word for a count check's operator, with "?" for any value outside the four listed
// cases.
const char* OpWord(ArgCheck::Op op) {
  switch (op) {
    case ArgCheck::Op::kUnchecked: return "unchecked";
    case ArgCheck::Op::kExactly: return "exactly";
    case ArgCheck::Op::kAtMost: return "atMost";
    case ArgCheck::Op::kAtLeast: return "atLeast";
  }
  return "?";
}

// Keeps the types in their order, so position i in the list is the type of argument i.
Json::Value TypeList(const std::vector<ArgType>& types) {
  Json::Value list(Json::arrayValue);
  for (ArgType type : types) list.append(TypeWord(type));
  return list;
}

// Describes one argument rule: its operator, its count, its per-position types, and each accepted
// form together with whether extra arguments after it are ignored.
Json::Value RuleJson(const ArgCheck& check) {
  Json::Value rule(Json::objectValue);
  rule["op"] = OpWord(check.op);
  rule["count"] = check.count;
  rule["types"] = TypeList(check.types);
  Json::Value forms(Json::arrayValue);
  for (const ArgForm& form : check.forms) {
    Json::Value one(Json::objectValue);
    one["types"] = TypeList(form.types);
    one["moreIgnored"] = form.moreIgnored;
    forms.append(one);
  }
  rule["forms"] = forms;
  // The text a call with a count the rule refuses gets, as the argument check words it.
  const char* op = check.op == ArgCheck::Op::kExactly  ? "="
                   : check.op == ArgCheck::Op::kAtMost ? ">"
                   : check.op == ArgCheck::Op::kAtLeast ? "<"
                                                        : nullptr;
  // The smallest refused count is one below the minimum for atLeast and one above the number for
  // exactly and atMost. For example, atLeast 2 gives 1 with "<", and exactly 3 gives 4 with "=".
  const int refused = check.op == ArgCheck::Op::kAtLeast ? check.count - 1 : check.count + 1;
  // The text is empty for an unchecked rule (no operator) or when the refused count would be
  // negative. For example, atLeast 0 gives -1, so its countText is "".
  rule["countText"] = op && refused >= 0 ? ParamCountError(refused, check.count, op) : "";
  return rule;
}

// Builds the entry for one script kind from its table: its kind word, the global it is reached by
// (empty when none), its properties, its methods with their rules, and its four error texts.
template <typename Native>
Json::Value KindJson(const char* global, const ScriptObjectKind<Native>& kind) {
  Json::Value out(Json::objectValue);
  out["kind"] = kind.kind;
  out["global"] = global;
  Json::Value properties(Json::arrayValue);
  for (const ScriptProperty<Native>& property : kind.properties) {
    Json::Value one(Json::objectValue);
    one["name"] = property.name;
    // A property counts as writable exactly when the table gives it a setter.
    one["writable"] = property.set != nullptr;
    // "takes" is written only when the table fills it, so it is absent rather than empty for most
    // properties.
    if (!property.takes.empty()) one["takes"] = property.takes;
    properties.append(one);
  }
  out["properties"] = properties;
  Json::Value methods(Json::arrayValue);
  for (const ScriptMethod<Native>& method : kind.methods) {
    Json::Value one(Json::objectValue);
    one["name"] = method.name;
    one["rule"] = RuleJson(method.check);
    methods.append(one);
  }
  out["methods"] = methods;
  Json::Value texts(Json::objectValue);
  texts["methodGone"] = kind.methodGoneText;
  texts["propertyGone"] = kind.propertyGoneText;
  texts["getError"] = kind.getErrorText;
  texts["setError"] = kind.setErrorText;
  out["texts"] = texts;
  // Every kind gets an events key; AllTables replaces it for the kinds that have event schemas.
  out["events"] = Json::Value(Json::arrayValue);
  return out;
}

// dwin, dpage and IE pages check each method's rule in its row, once the object's record is
// found: the rows hold the real rules, and a property read live from the browser is marked.
template <typename Native>
void AddRowsAndLiveReads(Json::Value& kind, const std::vector<MethodRow<Native>>& rows,
                         const ScriptObjectKind<Native>& table) {
  // The row's rule replaces the rule from the kind's table for the method of the same name. If
  // several rows share a name, the last one wins.
  for (Json::Value& method : kind["methods"]) {
    for (const MethodRow<Native>& row : rows) {
      if (method["name"].asString() == row.name) method["rule"] = RuleJson(row.check);
    }
  }
  // Relies on kind["properties"] having been built from this same table in the same order. Index i
  // must be the same property on both sides, so `table` has to be the kind that was given to
  // KindJson.
  for (Json::ArrayIndex i = 0; i < kind["properties"].size(); ++i) {
    // A property is marked live only when its getter is ReadLive for this native type.
    kind["properties"][i]["live"] = table.properties[i].get == &ReadLive<Native>;
  }
}

// Gives the word for an event item's type; "json" marks an item carried as JSON text.
const char* ItemWord(EventItem item) {
  switch (item) {
    case EventItem::kText: return "string";
    case EventItem::kInt: return "int";
    case EventItem::kBool: return "bool";
    case EventItem::kJsonText: return "json";
  }
  return "?";
}

// Lists each event with the types of its listener's arguments, in the order the listener receives
// them.
Json::Value EventsJson(std::span<const EventSchema> schemas) {
  Json::Value events(Json::arrayValue);
  for (const EventSchema& schema : schemas) {
    Json::Value one(Json::objectValue);
    // An event named at run time is listed by the name its listener is kept under.
    one["event"] = schema.function.item < 0 ? schema.event : std::string(schema.function.prefix) + "<name>";
    Json::Value arguments(Json::arrayValue);
    // Each index picks one of the schema's items, except kEventBrowserIdArgument, which stands for
    // the browser id and is written as "browserId".
    for (int index : schema.listenerArguments) {
      arguments.append(index == kEventBrowserIdArgument ? "browserId" : ItemWord(schema.items[index]));
    }
    one["arguments"] = arguments;
    events.append(one);
  }
  return events;
}

// The certificate error of windows and pages gives its listener the certificate as one more
// argument: an object of these members.
Json::Value WithCertificateArgument(Json::Value events) {
  // Changes only the certificate error event and leaves every other entry as it is. The list is
  // taken by value and the changed copy is returned.
  for (Json::Value& event : events) {
    if (event["event"].asString() != kWinEventCertificateError) continue;
    event["arguments"].append("object");
    Json::Value members(Json::arrayValue);
    for (const char* member : CertificateObjectMembers()) members.append(member);
    event["objectMembers"] = members;
  }
  return events;
}

// What each parser writes back for an empty option object: every option's effective default.
// Parsed for two screens, so that a default taken from the screen shows as such.
Json::Value WindowDefaults() {
  // Parses an empty option object twice, once for an 800x600 screen and once for a 1600x1200
  // screen.
  Json::Value small(Json::objectValue);
  Json::Value large(Json::objectValue);
  ParseWindowOptions(small, ScreenExtent{800, 600});
  ParseWindowOptions(large, ScreenExtent{1600, 1200});
  Json::Value out(Json::objectValue);
  // Only keys the small parse wrote are listed; a key written only for the large screen would not
  // appear.
  for (const std::string& key : small.getMemberNames()) {
    // A default that changes with the screen and equals 800 on the small screen is reported as the
    // screen width. For example, 800 against 1600 becomes "screen width", and 600 against 1200
    // becomes "screen height". Any other value that changes is shown as its small-screen value.
    if (small[key] != large[key] && small[key] == 800) {
      out[key] = "screen width";
    } else if (small[key] != large[key] && small[key] == 600) {
      out[key] = "screen height";
    } else {
      out[key] = small[key];
    }
  }
  return out;
}

// Whatever ParsePageOptions writes back for an empty object becomes the page options' defaults.
Json::Value PageDefaults() {
  Json::Value page(Json::objectValue);
  ParsePageOptions(page);
  return page;
}

// Reads an empty manifest with the process's app name as the default name. The id default is a
// descriptive text, not a generated value.
Json::Value ManifestJson() {
  ManifestDefaults defaults;
  defaults.name = ProcessSettings().app_name;
  defaults.id = "(a new GUID at every start)";
  const ManifestSettings read = ReadManifestSettings(Json::Value(Json::objectValue), defaults);
  const AppInfo& info = read.info;
  // Sets the order the keys appear in the reference. Trusted origins are given as an empty array
  // here rather than taken from the read settings.
  const std::vector<std::pair<const char*, Json::Value>> keys = {
      {kManifestName, info.name},
      {kManifestVersion, info.version},
      {kManifestIndex, info.url},
      {kManifestId, info.id},
      {kManifestLogSizeLimit, Json::Int64(info.logsizelimit)},
      {kManifestLogDir, info.logdir},
      {kManifestDescription, info.description},
      {kManifestIcon, info.icon},
      {kManifestManifestVersion, info.manifest_version},
      {kManifestRepeatRunDisabled, info.repeatrundisabled},
      {kManifestDefaultDownloadPath, info.defaultDownloadPath},
      {kManifestShowDownloadDlg, info.showDownloadDlg},
      {kManifestSilentDownload, info.silentDownload},
      {kManifestCachePath, read.cachePath},
      {kManifestTrustedOrigins, Json::Value(Json::arrayValue)},
  };
  // An array of {key, default} pairs rather than one object, so the order above is kept in the
  // output.
  Json::Value out(Json::arrayValue);
  for (const auto& [key, fallback] : keys) {
    Json::Value one(Json::objectValue);
    one["key"] = key;
    one["default"] = fallback;
    out.append(one);
  }
  return out;
}

// Lists the start-up file's sections with their fixed key names; the command-lines section has no
// fixed keys, so its list is empty.
Json::Value ConfigJson() {
  const std::vector<std::pair<const char*, std::vector<const char*>>> sections = {
      {kSectionGlobal, {kKeyDllPath}},
      {kSectionProxy,
       {kKeyProxyEnable, kKeyProxyType, kKeyProxyProtocol, kKeyProxyHost, kKeyProxyPort,
        kKeyProxyPacUrl, kKeyProxyStart, kKeyProxyEnd, kKeyProxyUserName, kKeyProxyPassword}},
      {kSectionKeys, {kKeyCmdKeys, kKeyCmdKeysDisabled}},
      {kSectionCmdLines, {}},
  };
  Json::Value out(Json::arrayValue);
  for (const auto& [section, keys] : sections) {
    Json::Value one(Json::objectValue);
    one["section"] = section;
    one["keys"] = Json::Value(Json::arrayValue);
    for (const char* key : keys) one["keys"].append(key);
    out.append(one);
  }
  return out;
}

// Calls RegisterKinds before any kind's table is read.
Json::Value AllTables() {
  RegisterKinds();
  Json::Value kinds(Json::arrayValue);

  // Only dapp, dwin, dpage and the IE page get event lists; every other kind keeps the empty
  // array.
  Json::Value app = KindJson("dapp", AppObject::ScriptKind());
  app["events"] = EventsJson(AppEventSchemas());
  kinds.append(app);

  // For dwin, the method rules are replaced from its rows, live reads are marked, and the
  // certificate event gains its object argument.
  Json::Value win = KindJson("dwin", RendererWinHost::ScriptKind());
  AddRowsAndLiveReads(win, WinMethodRows(), RendererWinHost::ScriptKind());
  win["events"] = WithCertificateArgument(EventsJson(WinEventSchemas()));
  kinds.append(win);

  Json::Value page = KindJson("dpage", RendererPageHost::ScriptKind());
  AddRowsAndLiveReads(page, PageMethodRows(), RendererPageHost::ScriptKind());
  page["events"] = WithCertificateArgument(EventsJson(PageEventSchemas()));
  kinds.append(page);

  // The system functions are listed under their global name. The service objects that follow have
  // no global, so their "global" is the empty text.
  kinds.append(KindJson(kSystemGlobalName, SystemFunctionsKind()));
  kinds.append(KindJson("", DbObject::DbScriptKind()));
  kinds.append(KindJson("", RegObject::ScriptKind()));
  kinds.append(KindJson("", TextFileObject::TextFileScriptKind()));
  kinds.append(KindJson("", XlsObject::ScriptKind()));
  kinds.append(KindJson("", DownloadTaskObject::ScriptKind()));
  kinds.append(KindJson("", UploadTaskObject::ScriptKind()));
  kinds.append(KindJson("", TrayObject::ScriptKind()));

  // The IE page takes its rules from its own rows, but its events are listed without the
  // certificate argument.
  Json::Value iePage = KindJson("", IePageHost::ScriptKind());
  AddRowsAndLiveReads(iePage, IePageMethodRows(), IePageHost::ScriptKind());
  iePage["events"] = EventsJson(IePageEventSchemas());
  kinds.append(iePage);

  // The five top-level keys are the ones the merge with the hand-written meanings reads.
  Json::Value out(Json::objectValue);
  out["kinds"] = kinds;
  out["windowOptions"] = WindowDefaults();
  out["pageOptions"] = PageDefaults();
  out["manifest"] = ManifestJson();
  out["config"] = ConfigJson();
  return out;
}

}  // namespace
}  // namespace duvo3

// Writes the whole document with two-space indentation and a final newline, then exits with 0.
int main() {
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "  ";
  std::cout << Json::writeString(writer, duvo3::AllTables()) << "\n";
  return 0;
}
