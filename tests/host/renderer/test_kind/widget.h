// "widget": a kind that exists for the tests alone, with one property (size), one method
// (grow) and one event (OnGrown), added through the framework's registration points only: its
// kind word, its family on dapp, its render-side message table and its event schemas. If a new
// kind ever needs more than this file, the framework lacks a registration point.
#pragma once

#include <span>
#include <string>

#include "host/renderer/api/api_object.h"
#include "lib/messaging/event_schema.h"
#include "lib/messaging/request_schema.h"

namespace duvo3::testing {

// Any value above the listed kinds.
inline constexpr ObjectKind kWidgetKind = static_cast<ObjectKind>(100);
inline constexpr const char* kWidgetWord = "widget";
inline constexpr const char* kWidgetGrowMessage = "Grow";
inline constexpr const char* kWidgetEventGrown = "OnGrown";
inline constexpr const char* kWidgetAlreadyExists = "the widget already exists.";

class Widget : public ScriptWrapper<Widget, kWidgetKind> {
 public:
  Widget(int browserId, std::string name, int size) : ScriptWrapper(browserId, std::move(name)), size_(size) {}

  int size() const { return size_; }

  static std::string SendFailedText(const std::string& method) { return "Widget " + method + " failed."; }
  static const ScriptObjectKind<Widget>& ScriptKind();
  // Grow carries the size to grow by and answers nobody.
  static std::span<const RequestSchema> Requests();

 private:
  int size_;
};

// OnGrown carries the new size; the listener gets the widget, then the size.
std::span<const EventSchema> WidgetEventSchemas();

// The kind in the render process (its word, dapp's createWidget, getWidget, getAllWidget and
// removeWidget, its message table) and in the browser process (its event schemas). Call
// before dapp's script object is first built.
void RegisterWidgetKind();

}  // namespace duvo3::testing
