// The widget in the render process: its script object with one property (size) and one method
// (grow), its family on dapp (createWidget, getWidget, getAllWidget, removeWidget), and its
// render-side message table, which delivers its event (OnGrown). The kind is added through the
// framework's registration points only; if a new kind ever needs more than these files, the
// framework lacks a registration point.
#pragma once

#include <span>
#include <string>

#include "host/renderer/api/api_object.h"
#include "widget_protocol.h"

namespace duvo3::testing {

class Widget : public ScriptWrapper<Widget, kWidgetKind> {
 public:
  Widget(int browserId, std::string name, int size) : ScriptWrapper(browserId, std::move(name)), size_(size) {}

  int size() const { return size_; }
  void Grow(int by) { size_ += by; }

  static std::string SendFailedText(const std::string& method) { return "Widget " + method + " failed."; }
  static const ScriptObjectKind<Widget>& ScriptKind();
  static std::span<const RequestSchema> Requests() { return WidgetRequests(); }

 private:
  int size_;
};

// The kind in the render process: dapp's family, its message table. Call after AddWidgetKind
// and before dapp's script object is first built.
void RegisterWidgetKind();

}  // namespace duvo3::testing
