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
template <WrittenKind Kind>
constexpr auto RW = &Sorts::RW<Kind>;
using enum WrittenKind;

}  // namespace

std::vector<ScriptProperty<RendererWinHost>> WinProperties() {
  return {
      RO("name"), RO("type"), RO("borderStyle"), RO("onTaskBar"), RO("minHeight"),
      RO("maxHeight"), RO("runtimeStyle"), RO("minWidth"), RO("maxWidth"), RO("position"),
      RO("rcTop"), RO("rcBottom"), RO("sizeable"), Live("canGoBack"), Live("canGoForward"),
      Live("source"), Live("text"), RO("webSecurity"), RO("ignoreCertificateErrors"),
      Live("mainFrameUrl"),
      RW<kText>("title"), RW<kText>("url"), RW<kInt>("width"), RW<kInt>("height"), RW<kInt>("top"),
      RW<kInt>("left"), RW<kFlag>("stayOnTop"), RW<kInt>("windowState"), RW<kInt>("opacity"),
      RW<kFlag>("minimizeToTray"), RW<kInt>("dragType"), RW<kFlag>("visible"), RW<kFlag>("enabled"),
      RW<kNumber>("zoomLevel"), RW<kText>("customCss"), RW<kText>("defaultDownloadPath"),
      RW<kFlag>("showDownloadDlg"), RW<kFlag>("silentDownload"),
  };
}

}  // namespace duvo3
