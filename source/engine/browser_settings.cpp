// The settings a view is made with.
#include "engine/browser_parts.h"

namespace duvo3 {

// Settings of their own that read as `settings` do: every property and every feature.
GRef<WebKitSettings> CopyOfSettings(WebKitSettings* settings) {
  GRef<WebKitSettings> copy(webkit_settings_new());
  guint count = 0;
  GParamSpec** properties = g_object_class_list_properties(G_OBJECT_GET_CLASS(settings), &count);
  for (guint i = 0; i < count; ++i) {
    const GParamFlags flags = properties[i]->flags;
    if ((flags & G_PARAM_READWRITE) != G_PARAM_READWRITE || (flags & G_PARAM_CONSTRUCT_ONLY) ||
        (flags & G_PARAM_DEPRECATED)) {
      continue;
    }
    GValue value = G_VALUE_INIT;
    g_value_init(&value, properties[i]->value_type);
    g_object_get_property(G_OBJECT(settings), properties[i]->name, &value);
    g_object_set_property(G_OBJECT(copy.get()), properties[i]->name, &value);
    g_value_unset(&value);
  }
  g_free(properties);
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    webkit_settings_set_feature_enabled(copy.get(), feature,
                                        webkit_settings_get_feature_enabled(settings, feature));
  }
  webkit_feature_list_unref(features);
  return copy;
}

void ApplyViewSettings(WebKitSettings* settings, const ViewSettings& views) {
  if (!views.userAgent.empty()) webkit_settings_set_user_agent(settings, views.userAgent.c_str());
  if (!views.hardwareAcceleration) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
}

GRef<WebKitWebsitePolicies> WebsitePoliciesOf(const ViewSettings& views) {
  // The engine's own policy lets only media without sound start by itself.
  return GRef<WebKitWebsitePolicies>(webkit_website_policies_new_with_policies(
      "autoplay", views.autoplayWithSound ? WEBKIT_AUTOPLAY_ALLOW : WEBKIT_AUTOPLAY_ALLOW_WITHOUT_SOUND,
      nullptr));
}

}  // namespace duvo3
