// Values that the pages of one application share by name.
//
// A value exists twice: live in the process of the page that stored it (its owner), and as
// JSON in the shared registry's "customObjMap", which every process reads. The owner's page
// gets its own live value back; every other page gets a copy rebuilt from JSON, in which the
// stored object's functions are stubs served by the custom-function handler. putObj and putStr
// share one namespace; names are upper-cased (ASCII letters only) before use.
//
// The live table is used only on the render process's main thread.
#pragma once

#include <jsc/jsc.h>
#include <json/json.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "host/common/protocol/app_protocol.h"
#include "lib/script/gobject_ref.h"
#include "lib/script/script_function.h"

namespace duvo3 {

class CustomObjectStore {
 public:
  struct Entry {
    GRef<JSCValue> value;
    int ownerBrowserId = 0;
  };

  // Files the value's JSON form and keeps the live value for its owner. False, with nothing
  // stored and an earlier value under the name left as it was, when the value cannot be
  // converted whole (a script exception while reading it, nesting past the reader's depth
  // limit, a text longer than the registry holds) or the shared registry did not take it.
  bool PutObj(const std::string& name, JSCValue* value, int ownerBrowserId);
  // The owner's live value, or a copy rebuilt from the registry whose functions are served by
  // `functions`; null for a name never stored.
  GRef<JSCValue> GetObj(JSCContext* context, const std::string& name, int callingBrowserId,
                        const std::shared_ptr<ScriptFunctionHandler>& functions);
  // The owner also drops its live value; any page removes the shared record.
  bool RemoveObj(const std::string& name, int callingBrowserId);

  // The text under the name; false when the registry did not take it.
  bool PutStr(const std::string& name, const std::string& text);
  // "" for a missing name; throws for a stored number, object or array.
  std::string GetStr(const std::string& name);
  bool RemoveStr(const std::string& name);

  // The live entry of this process, if any.
  const Entry* FindLive(const std::string& name) const;

  // The id of the browser that owns the value under the name, read from the registry (0 for a
  // record without one); nothing when the name is not stored.
  static std::optional<int> OwnerBrowserId(const std::string& name);

  static std::string NormalizeName(std::string name);

 private:
  std::map<std::string, Entry> live_;
};

}  // namespace duvo3
