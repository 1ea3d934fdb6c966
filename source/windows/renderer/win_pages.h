// The pages of a window as a web process keeps them, a family of the window: recorded when a
// script creates one (the browser process then makes its view), found for getPage, listed by
// getAllPage, dropped by removePage. The IE pages are the window's other family, which the IE
// page subsystem gives dwin (WinIePageBodies).
#pragma once

#include <string>

#include "host/renderer/api/object_families.h"
#include "windows/renderer/win_family.h"
#include "windows/renderer/win_host.h"

namespace duvo3 {

// Create records the page: a RendererPageHost for the calling browser in the window's page map
// (an existing one stays) and the page's record, with "name", "winName" and "browserId", in the
// shared state. Get makes the page's object from its record; remove is true for every name but
// the empty one.
extern const ObjectFamily<RendererWinHost, RendererPageHost> kPageFamily;

// The names in the window record's map `mapMember` ("pageMap", "iePageMap") in byte order, as
// the JSON text of an array.
std::string GetAllChildNames(const std::string& winName, const char* mapMember);

// A family body as a row of dwin's method table, which also hands the window's record.
template <Branch<RendererWinHost> Body>
void WinFamilyBody(RendererWinHost& win, CallFrame& frame, const Json::Value&) {
  Body(win, frame);
}

// The window's IE pages are the IE page subsystem's family: it gives dwin the bodies of
// createIEPage, removeIEPage, getIEPage and getAllIEPage when it registers, so that windows
// know nothing of IE pages. dwin's table keeps the rows (their names, order and argument
// rules); a row whose body was never given fails as a method that failed.
struct WinIePageBodies {
  Branch<RendererWinHost> create = nullptr;
  Branch<RendererWinHost> remove = nullptr;
  Branch<RendererWinHost> get = nullptr;
  Branch<RendererWinHost> getAll = nullptr;
};
// Once at start-up, before any script calls them.
void SetWinIePageBodies(const WinIePageBodies& bodies);
const WinIePageBodies& WinIePages();

}  // namespace duvo3
