// The sixty functions of the system object: one table of names, argument rules and bodies.
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "host/common/app_settings.h"
#include "host/common/shared_state.h"
#include "host/renderer/api/memory_release.h"
#include "host/renderer/api/script_contexts.h"
#include "lib/base/files.h"
#include "lib/base/text.h"
#include "lib/script/call_arguments.h"
#include "lib/script/script_json.h"
#include "lib/script/script_value.h"
#include "lib/sysinfo/file_system.h"
#include "lib/sysinfo/machine_facts.h"
#include "lib/sysinfo/processes.h"
#include "platform/ini/ini_reader.h"
#include "platform/ini/ini_writer.h"
#include "platform/xwindows/x_input.h"
#include "system/renderer/cipher_functions.h"
#include "system/renderer/programs.h"
#include "system/renderer/registry_functions.h"
#include "system/renderer/system_object.h"
#include "system/renderer/window_functions.h"
#include "system/renderer/xls_functions.h"

namespace duvo3 {

namespace {

using State = SystemFunctionsState;
using A = ArgType;
using Op = ArgCheck::Op;

using system_call::PathArg;
using system_call::TextArg;

// The optional last flag of the file and INI functions: stored bytes are taken as they are
// unless it is false. The argument rules have made sure it is a boolean when present.
bool KeepAt(const ScriptCall& call, std::size_t index) {
  return index >= call.arguments.size() || jsc_value_to_boolean(call.arguments[index]);
}

ScriptCallResult Boolean(const ScriptCall& call, bool value) {
  return ScriptCallResult::Return(GRef<JSCValue>(jsc_value_new_boolean(call.context, value)));
}

ScriptCallResult Text(const ScriptCall& call, const std::string& utf8) {
  return ScriptCallResult::Return(NewScriptString(call.context, utf8));
}

GRef<JSCValue> Number(JSCContext* context, double value) {
  return GRef<JSCValue>(jsc_value_new_number(context, value));
}

// A new object with one read-only number member per (name, value), in order.
GRef<JSCValue> NumberRecord(JSCContext* context,
                            std::initializer_list<std::pair<const char*, double>> members) {
  GRef<JSCValue> record(jsc_value_new_object(context, nullptr, nullptr));
  for (const auto& [name, value] : members) {
    DefineScriptProperty(record.get(), name, Number(context, value).get(), kReadOnlyProperty);
  }
  return record;
}

ScriptCallResult GetAllIp(State& state, const ScriptCall& call) {
  if (!state.addresses) state.addresses = ResolveIpv4Addresses(state.info.host_name());
  return ScriptCallResult::Return(StringListToJsArray(call.context, *state.addresses));
}

ScriptCallResult GetLastInput(State&, const ScriptCall& call) {
  return ScriptCallResult::Return(Number(call.context, IdleMilliseconds()));
}

ScriptCallResult GetMacByIpBody(State&, const ScriptCall& call) {
  return ScriptCallResult::Return(NewScriptString(call.context, GetMacByIp(TextArg(call, 0))));
}

ScriptCallResult GetEnvStr(State&, const ScriptCall& call) {
  if (call.arguments.empty()) {
    return ScriptCallResult::Return(StringMapToJsObject(call.context, GetEnvironmentMap()));
  }
  return ScriptCallResult::Return(
      NewScriptString(call.context, SystemInfo::GetEnvironmentValue(TextArg(call, 0), true)));
}

ScriptCallResult GetDriveInfo(State&, const ScriptCall& call) {
  std::vector<DriveInfo> drives;
  if (call.arguments.empty()) {
    drives = ListDrives();
  } else if (const std::string mountPoint = TextArg(call, 0); !mountPoint.empty()) {
    drives = ListDrives(mountPoint);
  }
  GRef<JSCValue> list(jsc_value_new_array(call.context, G_TYPE_NONE));
  for (std::size_t i = 0; i < drives.size(); ++i) {
    const DriveInfo& drive = drives[i];
    // Sizes read as signed 64-bit numbers, so an unknown size is -1.
    GRef<JSCValue> record = NumberRecord(
        call.context, {{"totalsize", static_cast<double>(static_cast<std::int64_t>(drive.totalBytes))},
                       {"freesize", static_cast<double>(static_cast<std::int64_t>(drive.freeBytes))},
                       {"availablesize", static_cast<double>(static_cast<std::int64_t>(drive.availableBytes))},
                       {"type", static_cast<double>(drive.type)}});
    DefineScriptProperty(record.get(), "letter", NewScriptString(call.context, drive.letter).get(),
                         kReadOnlyProperty);
    jsc_value_object_set_property_at_index(list.get(), static_cast<guint>(i), record.get());
  }
  return ScriptCallResult::Return(std::move(list));
}

ScriptCallResult GetMemoryInfo(State&, const ScriptCall& call) {
  const MemoryStatus status = GetMemoryStatus();
  return ScriptCallResult::Return(NumberRecord(
      call.context, {{"dwLength", static_cast<double>(status.dwLength)},
                     {"memoryLoad", static_cast<double>(status.dwMemoryLoad)},
                     {"totalPhys", static_cast<double>(status.ullTotalPhys)},
                     {"availPhys", static_cast<double>(status.ullAvailPhys)},
                     {"totalPageFile", static_cast<double>(status.ullTotalPageFile)},
                     {"availPageFile", static_cast<double>(status.ullAvailPageFile)},
                     {"totalVirtual", static_cast<double>(status.ullTotalVirtual)},
                     {"availVirtual", static_cast<double>(status.ullAvailVirtual)},
                     {"availExtendedVirtual", static_cast<double>(status.ullAvailExtendedVirtual)}}));
}

ScriptCallResult GetCpuSpeed(State&, const ScriptCall& call) {
  return ScriptCallResult::Return(Number(call.context, MeasureCpuSpeed()));
}

ScriptCallResult GetCpuId(State&, const ScriptCall& call) {
  return ScriptCallResult::Return(NewScriptString(call.context, GetCpuIdText()));
}

// ---- Files, folders and INI files ----

ScriptCallResult IsFileInUseBody(State&, const ScriptCall& call) {
  return Boolean(call, IsFileInUse(PathArg(call, 0)));
}

// The listing as a JSON array text of {N, D, L, P, CD, MD}, without "." and "..". P is the
// item's folder with the asked path taken out, "./" for the asked folder's own items.
ScriptCallResult Dir(State&, const ScriptCall& call) {
  const std::string asked = DiskPath(PathArg(call, 0));
  Json::Value list(Json::arrayValue);
  for (const DirEntry& entry : ListDirectory(asked, jsc_value_to_int32(call.arguments[1]))) {
    if (entry.name == "." || entry.name == "..") continue;
    std::string relative = entry.folder;
    ReplaceAll(relative, asked, "");
    Json::Value item(Json::objectValue);
    item["N"] = entry.name;
    item["D"] = entry.isDirectory ? "true" : "false";
    item["L"] = Json::Int64(entry.size);
    item["P"] = relative.empty() ? std::string("./") : relative;
    item["CD"] = entry.created;
    item["MD"] = entry.modified;
    list.append(std::move(item));
  }
  return Text(call, NormalizeUtf8(list.empty() ? std::string("[]") : JsonToText(list)));
}

ScriptCallResult MakeDirectories(State&, const ScriptCall& call) {
  // A level that cannot be made ends the walk; the answer is true all the same.
  MakeDirs(PathArg(call, 0));
  return Boolean(call, true);
}

ScriptCallResult ShellFile(State&, const ScriptCall& call) {
  const int result = ShellFileOperation(jsc_value_to_int32(call.arguments[0]), PathArg(call, 1), PathArg(call, 2));
  return ScriptCallResult::Return(Number(call.context, result));
}

ScriptCallResult MatchMask(State&, const ScriptCall& call) {
  return Boolean(call, MatchStarPattern(TextArg(call, 0), TextArg(call, 1)));
}

ScriptCallResult ReadFile(State&, const ScriptCall& call) {
  const std::string stored = ReadFileTextWithin(PathArg(call, 0), kReadFileLimit).value_or(std::string());
  return Text(call, KeepAt(call, 1) ? stored : NormalizeUtf8(stored));
}

ScriptCallResult ReadFileBinary(State&, const ScriptCall& call) {
  // Read piece by piece straight into a buffer of the engine's, from which the engine fills the
  // array; a file that cannot be opened, or that is larger than the limit, gives no bytes. The
  // array takes 8 bytes an element, and the engine keeps an array of much more than 100 million
  // elements in a sparse form that takes several times that: the limit keeps a read to an
  // array of at most 512 MB, made at once at its size.
  std::optional<ScriptByteArrayWriter> array;
  std::size_t read = 0;
  bool too_large = false;
  bool unsized = false;
  const std::string path = PathArg(call, 0);
  ReadFileInPieces(
      path,
      [&](std::size_t size) {
        too_large = size > kReadFileLimit;
        // A file whose size says nothing (under /proc) may never end: its bytes are gathered
        // first, so that one beyond the limit never costs an array of the limit's size.
        unsized = size == 0;
        return too_large || unsized ? std::span<std::uint8_t>() : array.emplace(call.context, size).room();
      },
      [&](std::size_t count) {
        // A file that grows meanwhile.
        read += count;
        if (read > kReadFileLimit) too_large = true;
        if (!too_large) array->Append(count);
        return !too_large;
      });
  if (unsized) {
    const std::optional<std::string> bytes = ReadFileTextWithin(path, kReadFileLimit);
    const std::string_view view = bytes ? std::string_view(*bytes) : std::string_view();
    return ScriptCallResult::Return(NewScriptByteArray(
        call.context, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(view.data()), view.size())));
  }
  if (too_large || !array) return ScriptCallResult::Return(NewScriptByteArray(call.context, {}));
  return ScriptCallResult::Return(array->Finish());
}

ScriptCallResult WriteFile(State&, const ScriptCall& call) {
  const std::string content = TextArg(call, 1);
  return Boolean(call, WriteFileText(PathArg(call, 0), KeepAt(call, 3) ? content : NormalizeUtf8(content),
                                     TextArg(call, 2)));
}

ScriptCallResult ReadConfigFileItem(State&, const ScriptCall& call) {
  const std::string value =
      ReadIniValue(PathArg(call, 0), TextArg(call, 1), TextArg(call, 2), std::string(), kIniWholeValue);
  return Text(call, KeepAt(call, 3) ? value : NormalizeUtf8(value));
}

ScriptCallResult WriteConfigFileItem(State&, const ScriptCall& call) {
  const std::string value = TextArg(call, 3);
  return Boolean(call, WriteIniString(PathArg(call, 0), TextArg(call, 1), TextArg(call, 2),
                                      KeepAt(call, 4) ? value : NormalizeUtf8(value)));
}

// ---- Programs and processes ----

// The argument rules have checked that the value is an integer in 0..4294967295.
std::uint32_t ProcessIdAt(const ScriptCall& call, std::size_t index) {
  return static_cast<std::uint32_t>(jsc_value_to_double(call.arguments[index]));
}

// (verb, file, parameters[, folder][, show[, wait]]): a text in fourth place is the folder.
ScriptCallResult ShellExecute(State&, const ScriptCall& call) {
  const bool hasFolder = call.arguments.size() > 3 && jsc_value_is_string(call.arguments[3]);
  const std::size_t show = hasFolder ? 4 : 3;
  const int result = ShellExecuteFile(TextArg(call, 0), PathArg(call, 1), PathArg(call, 2),
                                      hasFolder ? PathArg(call, 3) : std::string(), system_call::IntArg(call, show, 1),
                                      system_call::IntArg(call, show + 1, 0));
  return ScriptCallResult::Return(Number(call.context, result));
}

ScriptCallResult WinExec(State&, const ScriptCall& call) {
  const bool pause = call.arguments.size() > 2 && jsc_value_to_boolean(call.arguments[2]);
  return ScriptCallResult::Return(Number(call.context, RunProgram(PathArg(call, 0), system_call::IntArg(call, 1, 1), pause)));
}

ScriptCallResult GetPidFromPName(State&, const ScriptCall& call) {
  // Without a name: the host program's processes (a web process runs another executable).
  std::string name = PathArg(call, 0);
  if (name.empty()) name = ProcessSettings().program_file_name;
  const std::vector<ProcessIds> found = FindProcessesByName(name);
  GRef<JSCValue> list(jsc_value_new_array(call.context, G_TYPE_NONE));
  for (std::size_t i = 0; i < found.size(); ++i) {
    GRef<JSCValue> record = NumberRecord(call.context, {{"pid", static_cast<double>(found[i].pid)},
                                                        {"ppid", static_cast<double>(found[i].ppid)}});
    jsc_value_object_set_property_at_index(list.get(), static_cast<guint>(i), record.get());
  }
  return ScriptCallResult::Return(std::move(list));
}

// No process can make another give its free heap back, and the kernel's paging out of another
// process takes a privilege an ordinary user lacks: the application's own processes (the host
// and its web processes) give theirs back as dapp.releaseMemory has them do, the host asking
// each web process. Any other process, another instance of the program among them, has its
// pages reclaimed where the system lets this process.
ScriptCallResult ReleaseMemory(State&, const ScriptCall& call) {
  const std::uint32_t processId = ProcessIdAt(call, 0);
  const std::uint32_t host = static_cast<std::uint32_t>(std::strtoul(HostInstanceId().c_str(), nullptr, 10));
  const std::uint32_t self = static_cast<std::uint32_t>(getpid());
  const std::optional<ScriptContextInfo> caller = FindScriptContext(call.context);
  const int browserId = caller ? caller->browserId : 0;
  if (processId == kEveryInstance) {
    ReleaseApplicationMemory(browserId);
    for (const ProcessIds& instance : FindProcessesByName(ProcessSettings().program_file_name)) {
      if (instance.pid != self && !IsApplicationProcess(instance.pid, host)) PageOutProcess(instance.pid);
    }
  } else if (processId == self || IsApplicationProcess(processId, host)) {
    ReleaseApplicationMemory(browserId);
  } else {
    TrimWorkingSets(processId, ProcessSettings().program_file_name);
  }
  return Boolean(call, true);
}

ScriptCallResult KillProcess(State&, const ScriptCall& call) {
  return Boolean(call, KillProcessById(ProcessIdAt(call, 0)));
}

ArgForm F(std::vector<A> types, bool moreIgnored = false) { return {std::move(types), moreIgnored}; }
ArgCheck Forms(Op op, int n, std::vector<ArgForm> forms) { return ArgCheck::Forms(op, n, std::move(forms)); }

// Rows without a body are checked and then answer undefined until their family brings it.
std::vector<ScriptMethod<State>> FunctionRows() {
  const A S = A::kString, B = A::kBool, I = A::kInt, U = A::kUint, N = A::kNull, X = A::kAny;
  const ArgCheck oneText = ArgCheck::Exactly({S});
  const ArgCheck threeTexts = ArgCheck::Exactly({S, S, S});
  const ArgCheck textOrNothing = Forms(Op::kAtLeast, 0, {F({}), F({S}, true)});
  return {
      {"shellExecute", Forms(Op::kAtLeast, 3, {F({S, S, S}), F({S, S, S, S}), F({S, S, S, I}),
                                               F({S, S, S, S, I}), F({S, S, S, I, I}),
                                               F({S, S, S, S, I, I})}), &ShellExecute},
      {"getAllIP", ArgCheck::None(), &GetAllIp},
      {"getLastInput", ArgCheck::None(), &GetLastInput},
      {"getMacByIP", oneText, &GetMacByIpBody},
      {"getEnvStr", textOrNothing, &GetEnvStr},
      {"getDriveInfo", textOrNothing, &GetDriveInfo},
      {"getMemoryInfo", ArgCheck::None(), &GetMemoryInfo},
      {"getCPUSpeed", ArgCheck::None(), &GetCpuSpeed},
      {"winExec", Forms(Op::kAtLeast, 2, {F({S, I}), F({S, I, B})}), &WinExec},
      {"isFileInUse", oneText, &IsFileInUseBody},
      {"dir", ArgCheck::Exactly({S, I}), &Dir},
      {"mkdir", oneText, &MakeDirectories},
      {"shellFile", Forms(Op::kAtLeast, 2, {F({I, S}), F({I, S, S})}), &ShellFile},
      {"matchMask", ArgCheck::Exactly({S, S}), &MatchMask},
      // The text ciphers take any two leading values; their rules only choose the texts.
      {"bfEncrypt", Forms(Op::kAtMost, 1, {F({X, X}, true)}), &BfEncryptBody},
      {"bfDecrypt", Forms(Op::kAtLeast, 1, {F({X, X}, true)}), &BfDecryptBody},
      {"bfEncryptFile", Forms(Op::kAtLeast, 2, {F({X, X}), F({X, X, B})}), &BfEncryptFileBody},
      {"bfDecryptFile", Forms(Op::kAtLeast, 1, {F({X}), F({X, B}), F({X, S}), F({X, X, B})}), &BfDecryptFileBody},
      {"aesEncrypt", Forms(Op::kAtLeast, 1, {F({X, X}, true)}), &AesEncryptBody},
      {"aesDecrypt", Forms(Op::kAtMost, 1, {F({X, X}, true)}), &AesDecryptBody},
      {"aesEncryptFile", ArgCheck::Exactly({X, X}), &AesEncryptFileBody},
      {"aesDecryptFile", ArgCheck::Exactly({X, X}), &AesDecryptFileBody},
      {"createGuid", ArgCheck::None(), &CreateGuidBody},
      {"md5", Forms(Op::kAtLeast, 1, {F({X}), F({X, B})}), &Md5Body},
      {"crc32", Forms(Op::kAtLeast, 1, {F({X}), F({X, B})}), &Crc32Body},
      // The archive functions test their types in their bodies, after their pre-checks.
      {"compress", ArgCheck::AtLeast(3), &CompressBody},
      {"deCompress", ArgCheck::AtLeast(3), &DeCompressBody},
      {"detectCompressFormat", ArgCheck::AtLeast(1), &DetectCompressFormatBody},
      {"getCompressList", ArgCheck::AtLeast(2), &GetCompressListBody},
      {"saveClipBoardBmp", oneText, &SaveClipBoardBmpBody},
      {"extractDvo", ArgCheck::AtLeast(1), &ExtractDvoBody},
      {"findWindow", Forms(Op::kAtMost, 2, {F({S, S}), F({S, N}), F({N, S}), F({S})}), &FindWindowBody},
      {"findWindowEx", Forms(Op::kExactly, 4, {F({I, I, S, S}), F({I, I, N, S}), F({I, I, S, N})}), &FindWindowExBody},
      {"getWindowText", ArgCheck::Exactly({I}), &GetWindowTextBody},
      {"setWindowText", ArgCheck::Exactly({I, S}), &SetWindowTextBody},
      {"clickButton", ArgCheck::Exactly({I}), &ClickButtonBody},
      {"closeWindow", ArgCheck::Exactly({I}), &CloseWindowBody},
      {"showWindow", ArgCheck::Exactly({I, I}), &ShowWindowBody},
      {"bringWindowToTop", ArgCheck::Exactly({I}), &BringWindowToTopBody},
      {"moveWindow", ArgCheck::Exactly({I, I, I, I, I}), &MoveWindowBody},
      {"enumWindows", ArgCheck::Exactly({S, S, A::kFunction}), &EnumWindowsBody},
      {"readFile", Forms(Op::kAtLeast, 1, {F({S}), F({S, B})}), &ReadFile},
      {"readFileBinary", oneText, &ReadFileBinary},
      {"writeFile", Forms(Op::kAtLeast, 3, {F({S, S, S}), F({S, S, S, B})}), &WriteFile},
      {"readReg", threeTexts, &ReadRegBody},
      {"writeReg", Forms(Op::kAtLeast, 4, {F({S, S, S, X}), F({S, S, S, X, U})}), &WriteRegBody},
      {"createRegKey", threeTexts, &CreateRegKeyBody},
      {"deleteRegKey", threeTexts, &DeleteRegKeyBody},
      {"deleteRegItem", threeTexts, &DeleteRegItemBody},
      {"exportToXls", Forms(Op::kExactly, 2, {F({S, S}), F({A::kArray, S})}), &ExportToXlsBody},
      {"getPIDFromPName", Forms(Op::kAtMost, 1, {F({}), F({S})}), &GetPidFromPName},
      {"releaseMemory", ArgCheck::Exactly({U}), &ReleaseMemory},
      {"killProcess", ArgCheck::Exactly({U}), &KillProcess},
      {"screenToJPG", ArgCheck::Exactly({I, I, I, I, S}), &ScreenToJpgBody},
      {"getCPUID", ArgCheck::None(), &GetCpuId},
      {"readConfigFileItem", Forms(Op::kAtLeast, 3, {F({S, S, S}), F({S, S, S, B})}), &ReadConfigFileItem},
      {"writeConfigFileItem", Forms(Op::kAtLeast, 4, {F({S, S, S, S}), F({S, S, S, S, B})}), &WriteConfigFileItem},
      {"getAppVersion", oneText, &GetAppVersionBody},
      {"tenToSixteen", oneText, &TenToSixteenBody},
      {"sixteenToTen", oneText, &SixteenToTenBody},
  };
}

ScriptCallResult FixedProperty(State& state, JSCContext*, const std::string& name) {
  auto found = state.properties.find(name);
  if (found == state.properties.end()) return {};
  return ScriptCallResult::Return(found->second);
}

}  // namespace

const ScriptObjectKind<SystemFunctionsState>& SystemFunctionsKind() {
  static const ScriptObjectKind<SystemFunctionsState> kind = [] {
    ScriptObjectKind<SystemFunctionsState> k;
    k.kind = "duvo";
    // Accessors like every host object's: a write is ignored, in strict-mode script too.
    for (const char* name : kSystemPropertyNames) k.properties.push_back({name, &FixedProperty, nullptr});
    k.methods = FunctionRows();
    k.readOnlyMethods = true;
    return k;
  }();
  return kind;
}

}  // namespace duvo3
