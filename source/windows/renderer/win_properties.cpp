// dwin's properties: read from the window's record in the shared state, or live from the
// window's browser; a write goes to the browser process, which rewrites the record.
#include "host/common/protocol/win_protocol.h"
#include "windows/renderer/member_bodies.h"
#include "windows/renderer/win_members.h"
#include "windows/renderer/win_texts.h"

namespace duvo3 {

namespace {


inline constexpr const char* kModifyMessage = kWinModifyPropertyMessage;
inline constexpr const char* kModifyFailed = kWinModifyFailedText;

using Sorts = PropertySorts<RendererWinHost, kModifyMessage, kModifyFailed>;
constexpr auto RO = &Sorts::RO;
constexpr auto Live = &Sorts::Live;
constexpr auto RW = &Sorts::RW;

}  // namespace

std::vector<ScriptProperty<RendererWinHost>> WinProperties() {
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
