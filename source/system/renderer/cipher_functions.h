// The bodies of the system object's cipher, digest, number, archive and package functions.
// Their argument rules sit in the function table; these bodies run after a call has passed
// them. The archive bodies check their argument forms themselves (archive_functions.cpp).
#pragma once

#include "host/renderer/api/script_object.h"
#include "system/renderer/system_object.h"

namespace duvo3 {

// Text ciphers: the key comes from the script, the cipher text is upper-case hexadecimal.
ScriptCallResult BfEncryptBody(SystemFunctionsState&, const ScriptCall& call);
ScriptCallResult BfDecryptBody(SystemFunctionsState&, const ScriptCall& call);
ScriptCallResult AesEncryptBody(SystemFunctionsState&, const ScriptCall& call);
ScriptCallResult AesDecryptBody(SystemFunctionsState&, const ScriptCall& call);

// File ciphers: always under the default cipher key, so files made by the host's own
// installer and by a page read each other.
ScriptCallResult BfEncryptFileBody(SystemFunctionsState&, const ScriptCall& call);
ScriptCallResult BfDecryptFileBody(SystemFunctionsState&, const ScriptCall& call);
ScriptCallResult AesEncryptFileBody(SystemFunctionsState&, const ScriptCall& call);
ScriptCallResult AesDecryptFileBody(SystemFunctionsState&, const ScriptCall& call);

ScriptCallResult CreateGuidBody(SystemFunctionsState&, const ScriptCall& call);
ScriptCallResult Md5Body(SystemFunctionsState&, const ScriptCall& call);
ScriptCallResult Crc32Body(SystemFunctionsState&, const ScriptCall& call);
ScriptCallResult GetAppVersionBody(SystemFunctionsState&, const ScriptCall& call);
ScriptCallResult TenToSixteenBody(SystemFunctionsState&, const ScriptCall& call);
ScriptCallResult SixteenToTenBody(SystemFunctionsState&, const ScriptCall& call);

// Archives and packages, over the host's archive client.
ScriptCallResult CompressBody(SystemFunctionsState&, const ScriptCall& call);
ScriptCallResult DeCompressBody(SystemFunctionsState&, const ScriptCall& call);
ScriptCallResult DetectCompressFormatBody(SystemFunctionsState&, const ScriptCall& call);
ScriptCallResult GetCompressListBody(SystemFunctionsState&, const ScriptCall& call);
ScriptCallResult ExtractDvoBody(SystemFunctionsState&, const ScriptCall& call);

}  // namespace duvo3
