/*
 * Walks the root window's children to find a program's window by WM_CLASS and title. Each
 * top-level is first mapped to its client window, the one carrying WM_STATE, so frames of a
 * reparenting manager are looked through. Titles come from _NET_WM_NAME as UTF-8, else from
 * WM_NAME converted to UTF-8. Among the matches, one carrying the receiver mark is taken before
 * the topmost plain one.
 */
#include "platform/copydata/x11_window_finder.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/copydata/copy_data_protocol.h"
#include "platform/names/names_equal.h"

namespace duvo3 {
namespace {

// A read of zero length still reports the property's type, and None means the window lacks it; the
// buffer is freed whatever the outcome.
bool HasProperty(Display* display, Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  int status = XGetWindowProperty(display, window, property, 0, 0, False, AnyPropertyType,
                                  &type, &format, &count, &after, &data);
  std::unique_ptr<unsigned char, XFreeDeleter> holder(data);
  return status == Success && type != None;
}

// A reparenting window manager puts the program's window inside a frame of its own; the
// program's window is the one the manager marked with WM_STATE.
std::optional<Window> FindMarkedDescendant(Display* display, Window window, Atom wmState,
                                           int depth) {
  // Each level's direct children are checked before any deeper level is searched, so the
  // shallowest marked window under this one wins.
  if (depth == 0) return std::nullopt;
  for (Window child : ChildWindows(display, window)) {
    if (HasProperty(display, child, wmState)) return child;
  }
  for (Window child : ChildWindows(display, window)) {
    if (auto found = FindMarkedDescendant(display, child, wmState, depth - 1)) return found;
  }
  return std::nullopt;
}

Window ClientWindow(Display* display, Window topLevel, Atom wmState) {
  if (HasProperty(display, topLevel, wmState)) return topLevel;
  // Three levels down covers the usual frame nesting; with no marked window found, the top-level
  // itself stands as the client.
  return FindMarkedDescendant(display, topLevel, wmState, 3).value_or(topLevel);
}

std::optional<std::string> Utf8Property(Display* display, Window window, Atom property) {
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // The length counts 32-bit units, so at most 4 MiB of title is read; a property of another type
  // fails the type check and gives nothing.
  int status = XGetWindowProperty(display, window, property, 0, 0x100000, False, utf8, &type,
                                  &format, &count, &after, &data);
  std::unique_ptr<unsigned char, XFreeDeleter> holder(data);
  if (status != Success || type != utf8 || format != 8 || data == nullptr) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(data), count);
}

}  // namespace

std::vector<Window> ChildWindows(Display* display, Window window) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  // A failed query (a window already gone) gives no children rather than an error.
  if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return {};
  std::unique_ptr<Window, XFreeDeleter> holder(children);
  return std::vector<Window>(children, children + count);
}

std::optional<ClassHint> ReadClassHint(Display* display, Window window) {
  XClassHint hint{nullptr, nullptr};
  const Status status = XGetClassHint(display, window, &hint);
  std::unique_ptr<char, XFreeDeleter> name(hint.res_name);
  std::unique_ptr<char, XFreeDeleter> cls(hint.res_class);
  // Both names are freed by their holders before this return, so a failed read leaks nothing.
  if (status == 0) return std::nullopt;
  return ClassHint{name ? name.get() : "", cls ? cls.get() : ""};
}

bool ClassMatches(Display* display, Window window, const std::string& className) {
  const std::optional<ClassHint> hint = ReadClassHint(display, window);
  return hint && (NamesEqualIgnoringCase(hint->name, className) ||
                  NamesEqualIgnoringCase(hint->className, className));
}

std::string WindowTitle(Display* display, Window window) {
  if (auto title = Utf8Property(display, window, XInternAtom(display, "_NET_WM_NAME", False))) {
    return *title;
  }
  XTextProperty text{};
  if (XGetWMName(display, window, &text) == 0 || text.value == nullptr) return std::string();
  std::unique_ptr<unsigned char, XFreeDeleter> holder(text.value);
  char** list = nullptr;
  int count = 0;
  std::string title;
  // A positive result still yields a list, with the characters that could not be converted left
  // out; only the first string is used.
  if (Xutf8TextPropertyToTextList(display, &text, &list, &count) >= Success && list != nullptr) {
    if (count > 0 && list[0] != nullptr) title = list[0];
    XFreeStringList(list);
  }
  return title;
}

Window FindTopLevelWindow(Display* display, const std::string& className,
                          const std::string& title) {
  Atom wmState = XInternAtom(display, "WM_STATE", False);
  Atom receiverMark = XInternAtom(display, kCopyDataReceiverAtom, False);
  std::vector<Window> topLevels = ChildWindows(display, DefaultRootWindow(display));
  Window firstMatch = None;
  // The tree lists children from the bottom of the stack up; the topmost one is found first.
  for (auto it = topLevels.rbegin(); it != topLevels.rend(); ++it) {
    Window client = ClientWindow(display, *it, wmState);
    bool matches = true;
    if (!className.empty()) matches = ClassMatches(display, client, className);
    // The title is compared when one is given, and also when no class is given. With both empty,
    // only windows whose title reads as empty match.
    if (matches && (!title.empty() || className.empty())) {
      matches = NamesEqualIgnoringCase(WindowTitle(display, client), title);
    }
    if (!matches) continue;
    // A receiver ends the search at once; otherwise the first, and so topmost, plain match is kept
    // as the fallback.
    if (HasProperty(display, client, receiverMark)) return client;
    if (firstMatch == None) firstMatch = client;
  }
  return firstMatch;
}

}  // namespace duvo3
