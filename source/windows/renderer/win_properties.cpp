// dwin's properties: read from the window's record in the shared state, or live from the
// window's browser; a write goes to the browser process, which rewrites the record.
#include "host/common/peer_messaging.h"
#include "host/common/protocol/win_protocol.h"
#include "host/renderer/api/script_contexts.h"
#include "host/renderer/api/script_error.h"
#include "lib/base/text.h"
#include "lib/script/script_json.h"
#include "lib/script/script_value.h"
#include "windows/renderer/win_live_reads.h"
#include "windows/renderer/win_members.h"
#include "windows/renderer/win_texts.h"

namespace duvo3 {

namespace {

using Property = ScriptProperty<WinHost>;

// The record member a property reads where the names differ: the option parser stores the
// taskbar option as "onTaskbar".
std::string RecordMemberOf(const std::string& property) {
  return property == "onTaskBar" ? "onTaskbar" : property;
}

Json::Value RecordOrThrow(const WinHost& win) {
  Json::Value record = win.Record();
  if (record.isNull()) throw ScriptError(kWinMissingText);
  return record;
}

ScriptCallResult ReadRecord(WinHost& win, JSCContext* context, const std::string& name) {
  const Json::Value record = RecordOrThrow(win);
  const std::string member = RecordMemberOf(name);
  const Json::Value value = record.isObject() && record.isMember(member) ? record[member] : Json::Value();
  return ScriptCallResult::Return(JsonToV8Value(context, value));
}

// The live properties: what this process reads itself in the window's own browser, if
// anything; the rest is asked of the browser process.
struct LiveProperty {
  const char* name;
  std::optional<MainFrameRead> local;
};

const LiveProperty kLiveProperties[] = {
    {"canGoBack", std::nullopt},
    {"canGoForward", std::nullopt},
    {"source", MainFrameRead::kSource},
    {"text", MainFrameRead::kText},
    {"mainFrameUrl", MainFrameRead::kUrl},
};

// Asks the browser process and waits at most kCallTimeout; null after a time-out.
Json::Value AskBrowserProcess(const WinHost& win, int browserId, const std::string& property) {
  const std::string messageName = MethodMessageName(property);
  ObjectMessage message = ObjectMessage::To(win.Address(), messageName, true);
  message.Add(browserId);
  if (!SendToPeerProcess(PeerProcess::kBrowser, true, browserId, message, kCallTimeout)) {
    throw std::runtime_error("the live read could not be sent");
  }
  return TakeCallReply(ReplyBaseKey(win.Address(), messageName), browserId, message);
}

ScriptCallResult ReadLive(WinHost& win, JSCContext* context, const std::string& name) {
  const Json::Value record = RecordOrThrow(win);
  const int browserId = ContextBrowserId(context);
  for (const LiveProperty& live : kLiveProperties) {
    if (name != live.name) continue;
    if (live.local && IsOwnBrowser(record, browserId)) {
      const std::optional<std::string> text = ReadMainFrame(browserId, *live.local);
      // The browser process would relay "Source" and "Text" back to this very process, which
      // is busy waiting: without a main frame here they read empty.
      if (text || *live.local != MainFrameRead::kUrl) {
        return ScriptCallResult::Return(NewScriptString(context, text.value_or(std::string())));
      }
    }
    return ScriptCallResult::Return(JsonToV8Value(context, AskBrowserProcess(win, browserId, name)));
  }
  return {};
}

// The record with the written member goes to the browser process; the record here stays
// as it is until the browser process has rewritten it.
std::optional<std::string> WriteRecord(WinHost& win, JSCContext* context, const std::string& name,
                                       JSCValue* value) {
  Json::Value record = win.Record();
  record[name] = V8ValueToJson(value);
  ObjectMessage message = ObjectMessage::To(win.Address(), kWinModifyPropertyMessage, false);
  message.Add(name).Add(JsonToText(record));
  if (!SendToPeerProcess(PeerProcess::kBrowser, false, ContextBrowserId(context), message, kCallTimeout)) {
    return std::string(kWinModifyFailedText);
  }
  return std::nullopt;
}

Property RO(const char* name) { return {name, &ReadRecord, nullptr}; }
Property Live(const char* name) { return {name, &ReadLive, nullptr}; }
Property RW(const char* name) { return {name, &ReadRecord, &WriteRecord}; }

}  // namespace

bool IsOwnBrowser(const Json::Value& record, int browserId) {
  return record.isObject() && record["browserId"].isInt() && record["browserId"].asInt() == browserId;
}

std::vector<ScriptProperty<WinHost>> WinProperties() {
  return {
      RO("name"), RO("type"), RO("borderStyle"), RO("onTaskBar"), RO("minHeight"),
      RO("maxHeight"), RO("runtimeStyle"), RO("minWidth"), RO("maxWidth"), RO("position"),
      RO("rcTop"), RO("rcBottom"), RO("sizeable"), Live("canGoBack"), Live("canGoForward"),
      Live("source"), Live("text"), RO("webSecurity"), RO("ignoreCertificateErrors"),
      Live("mainFrameUrl"),
      RW("title"), RW("url"), RW("width"), RW("height"), RW("top"), RW("left"), RW("stayOnTop"),
      RW("windowState"), RW("opacity"), RW("minimizeToTray"), RW("dragType"), RW("visible"),
      RW("enabled"), RW("zoomLevel"), RW("customCss"), RW("defaultDownloadPath"),
      RW("showDownloadDlg"), RW("silentDownload"),
  };
}

}  // namespace duvo3
