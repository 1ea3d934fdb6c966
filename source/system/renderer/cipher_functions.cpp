#include "system/renderer/cipher_functions.h"

#include <filesystem>
#include <sstream>
#include <string>

#include "host/common/app_settings.h"
#include "lib/base/error.h"
#include "lib/base/files.h"
#include "lib/base/text.h"
#include "lib/crypto/bigint.h"
#include "lib/crypto/ciphers.h"
#include "lib/crypto/crc32.h"
#include "lib/crypto/md5.h"
#include "lib/script/call_arguments.h"
#include "lib/script/script_value.h"

namespace duvo3 {

using namespace system_call;

namespace {

using State = SystemFunctionsState;

// Only exactly three arguments with a boolean true third keep the plain text as UTF-8.
bool KeepsUtf8(const ScriptCall& call) { return call.arguments.size() == 3 && BoolAt(call, 2); }

// The plain text a value stands for: numbers as a default-formatted stream writes them,
// everything that is neither text, boolean nor number as the empty text.
std::string PlainText(JSCValue* value) {
  if (jsc_value_is_string(value)) return ScriptStringToUtf8(value);
  if (jsc_value_is_boolean(value)) return jsc_value_to_boolean(value) ? "true" : "false";
  if (IsScriptInt32(value)) return IntToText(jsc_value_to_int32(value));
  if (jsc_value_is_number(value)) {
    std::ostringstream out;
    out << jsc_value_to_double(value);
    return out.str();
  }
  return std::string();
}

using StringCipher = std::string (*)(std::string, std::string, bool);

ScriptCallResult EncryptText(const ScriptCall& call, StringCipher encrypt) {
  const std::string plain = PlainText(call.arguments[0]);
  return TextResult(call, encrypt(KeepsUtf8(call) ? plain : NormalizeUtf8(plain), TextArg(call, 1), true));
}

ScriptCallResult DecryptText(const ScriptCall& call, StringCipher decrypt) {
  std::string cipher = TextArg(call, 0);
  const std::string plain = decrypt(ToUpper(cipher), TextArg(call, 1), true);
  return TextResult(call, KeepsUtf8(call) ? plain : NormalizeUtf8(plain));
}

using DigestText = std::string (*)(const std::string&, bool);

// One argument hashes the UTF-8 bytes; a boolean second argument hashes the code-page bytes or,
// when true, the file the text names. A missing file's text becomes the script's exception.
ScriptCallResult Digest(const ScriptCall& call, DigestText digest) {
  try {
    if (call.arguments.size() == 1) return TextResult(call, digest(TextArg(call, 0), false));
    return TextResult(call, digest(PathArg(call, 0), BoolAt(call, 1)));
  } catch (const Error& missing) {
    return ScriptCallResult::Throw(missing.text());
  }
}

}  // namespace

ScriptCallResult BfEncryptBody(State&, const ScriptCall& call) { return EncryptText(call, &BlowfishEncryptString); }
ScriptCallResult BfDecryptBody(State&, const ScriptCall& call) { return DecryptText(call, &BlowfishDecryptString); }
ScriptCallResult AesEncryptBody(State&, const ScriptCall& call) { return EncryptText(call, &AesEncryptString); }
ScriptCallResult AesDecryptBody(State&, const ScriptCall& call) { return DecryptText(call, &AesDecryptString); }

ScriptCallResult BfEncryptFileBody(State&, const ScriptCall& call) {
  return BoolResult(call, BlowfishEncryptFile(ProcessSettings().cipher_key, PathArg(call, 0), PathArg(call, 1), BoolAt(call, 2)));
}

// (source) and (source, hex) give the plain text; (source, target) and (source, target, hex)
// write the target and give whether that worked.
ScriptCallResult BfDecryptFileBody(State&, const ScriptCall& call) {
  const std::size_t count = call.arguments.size();
  if (count == 1 || (count == 2 && IsBoolAt(call, 1))) {
    return TextResult(call, BlowfishDecryptFileToString(ProcessSettings().cipher_key, PathArg(call, 0), BoolAt(call, 1)));
  }
  return BoolResult(call, BlowfishDecryptFile(ProcessSettings().cipher_key, PathArg(call, 0), PathArg(call, 1), BoolAt(call, 2)));
}

ScriptCallResult AesEncryptFileBody(State&, const ScriptCall& call) {
  return BoolResult(call, AesEncryptFile(ProcessSettings().cipher_key, PathArg(call, 0), PathArg(call, 1)));
}

ScriptCallResult AesDecryptFileBody(State&, const ScriptCall& call) {
  return BoolResult(call, AesDecryptFile(ProcessSettings().cipher_key, PathArg(call, 0), PathArg(call, 1)));
}

ScriptCallResult CreateGuidBody(State&, const ScriptCall& call) { return TextResult(call, NewGuidText()); }
ScriptCallResult Md5Body(State&, const ScriptCall& call) { return Digest(call, &Md5Hex); }
ScriptCallResult Crc32Body(State&, const ScriptCall& call) { return Digest(call, &Crc32Hex); }

// The host program's own file answers with the host's version: pages run in another
// executable, which the foundation's test for "the running program" would see instead.
ScriptCallResult GetAppVersionBody(State& state, const ScriptCall& call) {
  const std::string path = TextArg(call, 0);
  std::error_code ignored;
  if (!path.empty() && std::filesystem::equivalent(path, ProcessSettings().exe_folder + ProcessSettings().program_file_name, ignored)) {
    return TextResult(call, state.info.version());
  }
  std::string version = FileVersionText(path);
  ReplaceAll(version, ",", "");
  return TextResult(call, version);
}

// A text with a digit outside the base gives the empty text: the readers' failure is
// reported through the result, as the system object's other failures are.
ScriptCallResult TenToSixteenBody(State&, const ScriptCall& call) {
  try {
    std::string hex = BigInt::Pelm(TextArg(call, 0)).toHexText();
    if (hex.size() % 2 != 0) hex.insert(0, "0");
    return TextResult(call, ToUpper(hex));
  } catch (const std::exception&) {
    return TextResult(call, std::string());
  }
}

ScriptCallResult SixteenToTenBody(State&, const ScriptCall& call) {
  try {
    return TextResult(call, BigInt::Zorv(TextArg(call, 0)).toDecimalText());
  } catch (const std::exception&) {
    return TextResult(call, std::string());
  }
}

}  // namespace duvo3
