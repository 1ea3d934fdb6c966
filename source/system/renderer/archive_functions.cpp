#include "system/renderer/cipher_functions.h"

#include <filesystem>
#include <optional>
#include <string>

#include "lib/archive/archive_texts.h"
#include "lib/archive/seven_zip_archiver.h"
#include "host/common/app_settings.h"
#include "lib/base/callback_guard.h"
#include "lib/base/files.h"
#include "lib/script/call_arguments.h"
#include "lib/script/gchar_ptr.h"
#include "lib/script/script_json.h"

namespace duvo3 {

using namespace system_call;

namespace {

using State = SystemFunctionsState;

constexpr char kSourceMissing[] = "file or directory does not exist.";
constexpr char kBadArchivePath[] = "invalid file name or path.";
constexpr char kArchiveMissing[] = "file does not exist.";
constexpr char kPackageFormat[] = "CLSID_CFormat7z";
constexpr char kExtractDvoError[] = "extract dvo error";

// A script exception raised by a password function; the archive operation does not run.
struct PageException : Error {
  using Error::Error;
};

bool IsPasswordAt(const ScriptCall& call, std::size_t index) {
  return IsStringAt(call, index) || IsFunctionAt(call, index);
}

// A password text, or what a password function gives when called once with the archive path.
std::string PasswordAt(const ScriptCall& call, std::size_t index, const std::string& archive) {
  if (!IsFunctionAt(call, index)) return TextArg(call, index);
  GRef<JSCValue> path = NewScriptString(call.context, archive);
  JSCValue* arguments[] = {path.get()};
  GRef<JSCValue> answer(jsc_value_function_callv(call.arguments[index], 1, arguments));
  if (JSCException* thrown = jsc_context_get_exception(call.context)) {
    PageException failure(jsc_exception_get_message(thrown));
    jsc_context_clear_exception(call.context);
    throw failure;
  }
  return answer && jsc_value_is_string(answer.get()) ? ScriptStringToUtf8(answer.get()) : std::string();
}

// Calls the page's progress function with the item, the total and the completed amount; what
// it throws goes to the host log, as the archive client ignores a progress function's failures.
ArchiveProgress ProgressAt(const ScriptCall& call, std::size_t index) {
  if (!IsFunctionAt(call, index)) return ArchiveProgress();
  JSCContext* context = call.context;
  JSCValue* function = call.arguments[index];
  return [context, function](const std::string& item, double total, double completed) {
    GRef<JSCValue> name = NewScriptString(context, item);
    GRef<JSCValue> all(jsc_value_new_number(context, total));
    GRef<JSCValue> done(jsc_value_new_number(context, completed));
    JSCValue* arguments[] = {name.get(), all.get(), done.get()};
    GRef<JSCValue> ignored(jsc_value_function_callv(function, 3, arguments));
    if (JSCException* thrown = jsc_context_get_exception(context)) {
      // A thrown value that is no Error has no message: its text stands for it.
      GCharPtr text(jsc_exception_to_string(thrown));
      LogCallbackFailure("progress", text ? text.get() : "");
      jsc_context_clear_exception(context);
    }
  };
}

// Runs `work`: the texts the archive client throws, and a password function's exception,
// become the script's exception.
template <typename Work>
ScriptCallResult Guarded(Work&& work) {
  try {
    return work();
  } catch (const ArchiveError& failure) {
    return ScriptCallResult::Throw(failure.text());
  } catch (const PageException& failure) {
    return ScriptCallResult::Throw(failure.text());
  }
}

bool IsIndexOrNullAt(const ScriptCall& call, std::size_t index) {
  return IsNullAt(call, index) || (index < call.arguments.size() && IsScriptInt32(call.arguments[index]));
}

bool FirstTextsAre(const ScriptCall& call, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!IsStringAt(call, i)) return false;
  }
  return true;
}

// compress: (source, format, archive [, password] | [, password or null, progress]).
bool IsCompressForm(const ScriptCall& call) {
  if (!FirstTextsAre(call, 3)) return false;
  switch (call.arguments.size()) {
    case 3: return true;
    case 4: return IsStringAt(call, 3);
    case 5: return (IsNullAt(call, 3) || IsStringAt(call, 3)) && IsFunctionAt(call, 4);
    default: return false;
  }
}

// deCompress: (archive, format, target [, index or null [, password or null [, progress]]]);
// with five arguments the password is present, with four the index is.
bool IsExtractForm(const ScriptCall& call) {
  if (!FirstTextsAre(call, 3)) return false;
  const bool indexOrNull = IsIndexOrNullAt(call, 3);
  switch (call.arguments.size()) {
    case 3: return true;
    case 4: return IsScriptInt32(call.arguments[3]);
    case 5: return indexOrNull && IsPasswordAt(call, 4);
    case 6: return indexOrNull && (IsNullAt(call, 4) || IsPasswordAt(call, 4)) && IsFunctionAt(call, 5);
    default: return false;
  }
}

}  // namespace

// A call that does nothing destroys nothing, and an archive that stands at the path stays until
// the new one is whole: the archive client writes it beside and renames it over the old one.
ScriptCallResult CompressBody(State&, const ScriptCall& call) {
  if (!IsCompressForm(call)) return {};
  return Guarded([&] {
    const std::string source = PathArg(call, 0), archive = PathArg(call, 2);
    // A FIFO, a device or a socket is nothing to pack: only files and folders are sources.
    if (!FileExists(source) || IsSpecialFile(DiskPath(source))) return ScriptCallResult::Throw(kSourceMissing);
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(archive, ignored)) {
      // A new archive's folders are made, and the path is checked by making the file, which is
      // removed again: only a file of the client's own becomes the archive.
      if (!RecreateFileOnDisk(archive)) return ScriptCallResult::Throw(kBadArchivePath);
      if (std::filesystem::is_regular_file(archive, ignored)) std::filesystem::remove(archive, ignored);
    }
    SevenZipArchiver archiver(ProcessSettings().dll_folder);
    return BoolResult(call, archiver.Compress(archive, TextArg(call, 1), source, TextArg(call, 3),
                                              ProgressAt(call, 4)));
  });
}

ScriptCallResult DeCompressBody(State&, const ScriptCall& call) {
  return Guarded([&] {
    const std::string archive = PathArg(call, 0), target = PathArg(call, 2);
    if (!CanOpenFile(archive) || !EnsureFolder(target)) return ScriptCallResult::Throw(kArchiveMissing);
    SevenZipArchiver archiver(ProcessSettings().dll_folder);
    if (!IsExtractForm(call)) return ScriptCallResult();
    const std::int32_t index =
        call.arguments.size() > 3 && !IsNullAt(call, 3) ? jsc_value_to_int32(call.arguments[3]) : -1;
    const std::string password = PasswordAt(call, 4, archive);
    return BoolResult(call, archiver.Extract(archive, TextArg(call, 1), target, index, password,
                                             ProgressAt(call, 5)));
  });
}

ScriptCallResult DetectCompressFormatBody(State&, const ScriptCall& call) {
  return Guarded([&] {
    const std::string archive = TextArg(call, 0);
    if (!CanOpenFile(archive)) return ScriptCallResult::Throw(kArchiveMissing);
    SevenZipArchiver archiver(ProcessSettings().dll_folder);
    if (!IsStringAt(call, 0) || call.arguments.size() > 2) return ScriptCallResult();
    if (call.arguments.size() == 1) return TextResult(call, archiver.DetectFormat(archive));
    if (!IsPasswordAt(call, 1)) return ScriptCallResult();
    return TextResult(call, archiver.TryFormats(archive, PasswordAt(call, 1, archive)));
  });
}

ScriptCallResult GetCompressListBody(State&, const ScriptCall& call) {
  return Guarded([&] {
    const std::string archive = TextArg(call, 0);
    if (!CanOpenFile(archive)) return ScriptCallResult::Throw(kArchiveMissing);
    SevenZipArchiver archiver(ProcessSettings().dll_folder);
    std::vector<std::string> items;
    const std::size_t count = call.arguments.size();
    if (FirstTextsAre(call, 2) && (count == 2 || (count == 3 && IsPasswordAt(call, 2)))) {
      items = archiver.ListItems(archive, TextArg(call, 1), PasswordAt(call, 2, archive));
    }
    return ScriptCallResult::Return(StringListToJsArray(call.context, items));
  });
}

// A package that does not install is told by the result, not by an exception.
ScriptCallResult ExtractDvoBody(State&, const ScriptCall& call) {
  return Guarded([&] {
    SevenZipArchiver archiver(ProcessSettings().dll_folder);
    const std::size_t count = call.arguments.size();
    if (count > 2 || !FirstTextsAre(call, count)) return ScriptCallResult();
    const std::string target = count == 1 ? ProcessSettings().app_folder : PathArg(call, 1);
    bool installed = false;
    try {
      installed = archiver.InstallDvoPackage(PathArg(call, 0), kPackageFormat, target, ProcessSettings().cipher_key,
                                              ProcessSettings().white_list);
    } catch (const ArchiveError&) {
      // The script's failure text says it: the package was not installed.
    }
    if (installed) return ScriptCallResult::Return(GRef<JSCValue>(jsc_value_new_null(call.context)));
    return TextResult(call, kExtractDvoError);
  });
}

}  // namespace duvo3
