// The bodies of the system object's registry functions. Each opens root\subKey with full
// access, does its one operation and closes the key again; failures are results (null or
// false). Their argument rules sit in the function table.
#pragma once

#include "host/renderer/api/script_object.h"
#include "system/renderer/system_object.h"

namespace duvo3 {

ScriptCallResult ReadRegBody(SystemFunctionsState&, const ScriptCall& call);
ScriptCallResult WriteRegBody(SystemFunctionsState&, const ScriptCall& call);
ScriptCallResult CreateRegKeyBody(SystemFunctionsState&, const ScriptCall& call);
ScriptCallResult DeleteRegKeyBody(SystemFunctionsState&, const ScriptCall& call);
ScriptCallResult DeleteRegItemBody(SystemFunctionsState&, const ScriptCall& call);

}  // namespace duvo3
