// The widget's message table in the browser process, which tells the widget's listener its new
// size; the requests contract holds it to the widget's request rows.
#pragma once

#include <span>

#include "host/browser/event_sender.h"
#include "host/browser/kind_executor.h"

namespace duvo3::testing {

// In the order the names are compared.
std::span<const ExecutorRow<EventSender>> WidgetMessageTable();

}  // namespace duvo3::testing
