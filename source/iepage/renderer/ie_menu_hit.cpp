#include "iepage/renderer/ie_menu_hit.h"

#include "host/renderer/process_app.h"
#include "host/renderer/web_extension.h"
#include "iepage/common/ie_menu_hit.h"
#include "lib/base/callback_guard.h"
#include "lib/script/gobject_ref.h"
#include "lib/script/script_value.h"

namespace duvo3 {

namespace {

// The node is looked at in a world of its own: the page's scripts cannot change what its
// accessors give there.
WebKitScriptWorld* HitWorld() {
  static WebKitScriptWorld* world = webkit_script_world_new_with_name("duvo3-ie-menu-hit");
  return world;
}

inline constexpr const char* kInTableScript =
    "(function (node) {"
    "  var element = node && node.nodeType === 1 ? node : node && node.parentElement;"
    "  return !!(element && element.closest('table'));"
    "})";

// True when the node lies in a table element (is one, or is inside one).
bool IeNodeInTable(JSCValue* node) {
  JSCContext* context = jsc_value_get_context(node);
  GRef<JSCValue> test = ContextScriptFunction(context, kInTableScript);
  if (!test || !jsc_value_is_function(test.get())) return false;
  GRef<JSCValue> result(jsc_value_function_call(test.get(), JSC_TYPE_VALUE, node, G_TYPE_NONE));
  if (jsc_context_get_exception(context) != nullptr) jsc_context_clear_exception(context);
  return result && jsc_value_to_boolean(result.get());
}

gboolean OnContextMenu(WebKitWebPage*, WebKitContextMenu* menu, WebKitWebHitTestResult* hit, gpointer) {
  GuardCallback("OnIeContextMenu", [&] {
    GRef<JSCValue> node(webkit_web_hit_test_result_get_js_node(hit, HitWorld()));
    GVariantDict dict;
    g_variant_dict_init(&dict, nullptr);
    g_variant_dict_insert(&dict, kIeMenuHitInTable, "b", node && IeNodeInTable(node.get()));
    webkit_context_menu_set_user_data(menu, g_variant_dict_end(&dict));
  });
  // The menu goes on to the browser process.
  return FALSE;
}

void WatchPage(WebKitWebPage* page) {
  if (CurrentProcessApp().servesIeViews()) {
    g_signal_connect(page, "context-menu", G_CALLBACK(OnContextMenu), nullptr);
  }
}

}  // namespace

void WatchIeContextMenus() { WatchEveryNewPage(&WatchPage); }

}  // namespace duvo3
