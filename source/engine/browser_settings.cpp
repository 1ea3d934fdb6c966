// The settings a view is made with.
#include "engine/browser_parts.h"

namespace duvo3 {

// Settings of their own that read as `settings` do: every property and every feature.
GRef<WebKitSettings> CopyOfSettings(WebKitSettings* settings) {
  // Starts from fresh settings, then copies each property that is readable and writable after
  // construction. Construct-only and deprecated properties are skipped, so they keep the new
  // object's defaults.
  GRef<WebKitSettings> copy(webkit_settings_new());
  guint count = 0;
  GParamSpec** properties = g_object_class_list_properties(G_OBJECT_GET_CLASS(settings), &count);
  for (guint i = 0; i < count; ++i) {
    const GParamFlags flags = properties[i]->flags;
    if ((flags & G_PARAM_READWRITE) != G_PARAM_READWRITE || (flags & G_PARAM_CONSTRUCT_ONLY) ||
        (flags & G_PARAM_DEPRECATED)) {
      continue;
    }
    // The GValue must be initialised to the property's own type before the get. It is unset
    // afterwards to release any string or object it holds.
    GValue value = G_VALUE_INIT;
    g_value_init(&value, properties[i]->value_type);
    g_object_get_property(G_OBJECT(settings), properties[i]->name, &value);
    g_object_set_property(G_OBJECT(copy.get()), properties[i]->name, &value);
    g_value_unset(&value);
  }
  // Only the array is freed; the param specs it points to belong to the class.
  g_free(properties);
  // Features are not GObject properties, so they are copied separately. Every feature the engine
  // lists gets the source's enabled state.
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    webkit_settings_set_feature_enabled(copy.get(), feature,
                                        webkit_settings_get_feature_enabled(settings, feature));
  }
  webkit_feature_list_unref(features);
  return copy;
}

namespace {

// Features of the engine that have no setting of their own.
inline constexpr const char* kInsecureContentFeatures[] = {"AllowDisplayOfInsecureContent",
                                                           "AllowRunningOfInsecureContent"};

// Returning TRUE tells the engine the request is handled. FALSE leaves it to the engine's own
// handling, which is the path for every other kind of permission.
gboolean GrantMediaRequest(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  // Camera, microphone and the names of the devices; any other request as the engine decides.
  if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request) &&
      !WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
    return FALSE;
  }
  webkit_permission_request_allow(request);
  return TRUE;
}

}  // namespace

// Scans the whole feature list and sets every entry whose identifier matches. An identifier the
// engine does not know changes nothing.
void SetFeature(WebKitSettings* settings, const char* identifier, bool enabled) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (g_strcmp0(webkit_feature_get_identifier(feature), identifier) == 0) {
      webkit_settings_set_feature_enabled(settings, feature, enabled);
    }
  }
  webkit_feature_list_unref(features);
}

// Each field only moves a setting away from its neutral value. An empty user agent and each switch
// left at its neutral state leave `settings` as they already stand.
void ApplyViewSettings(WebKitSettings* settings, const ViewSettings& views) {
  if (!views.userAgent.empty()) webkit_settings_set_user_agent(settings, views.userAgent.c_str());
  if (!views.hardwareAcceleration) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  // What the application's author asks for in its own "config.ini", as asked.
  if (!views.webSecurity) webkit_settings_set_disable_web_security(settings, TRUE);
  // File URLs get both kinds of access together; there is no switch for one without the other.
  if (views.fileAccessFromFiles) {
    webkit_settings_set_allow_file_access_from_file_urls(settings, TRUE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, TRUE);
  }
  if (!views.webgl) webkit_settings_set_enable_webgl(settings, FALSE);
  if (!views.smoothScrolling) webkit_settings_set_enable_smooth_scrolling(settings, FALSE);
  if (views.mediaStream) webkit_settings_set_enable_media_stream(settings, TRUE);
  if (views.fakeCaptureDevices) webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
  // Both insecure-content features are turned on together through SetFeature, since neither has a
  // setter of its own.
  if (views.insecureContent) {
    for (const char* feature : kInsecureContentFeatures) SetFeature(settings, feature, true);
  }
  if (!views.throttleHiddenTimers) SetFeature(settings, kHiddenTimerThrottlingFeature, false);
  if (views.spatialNavigation) webkit_settings_set_enable_spatial_navigation(settings, TRUE);
}

// Applied to each view itself. The permission handler is connected with no data, so it holds
// nothing of the browser.
void ApplyViewState(WebKitWebView* view, const ViewSettings& views) {
  if (views.muted) webkit_web_view_set_is_muted(view, TRUE);
  if (views.grantMediaRequests) {
    g_signal_connect(view, "permission-request", G_CALLBACK(GrantMediaRequest), nullptr);
  }
}

// Only the application context gets the application's options. A null or any other context gets
// one default-constructed ViewSettings that every caller shares.
const ViewSettings& ViewSettingsOf(WebKitWebContext* context) {
  static const ViewSettings engineOwn;
  // The separate context's views stand for another program.
  return context != nullptr && context == WebContext::Get(ContextKind::kApplication)
             ? WebContext::ApplicationOptions().views
             : engineOwn;
}

// The property list is ended by nullptr, and GRef takes over the new policies' reference.
GRef<WebKitWebsitePolicies> WebsitePoliciesOf(const ViewSettings& views) {
  // The engine's own policy lets only media without sound start by itself.
  return GRef<WebKitWebsitePolicies>(webkit_website_policies_new_with_policies(
      "autoplay", views.autoplayWithSound ? WEBKIT_AUTOPLAY_ALLOW : WEBKIT_AUTOPLAY_ALLOW_WITHOUT_SOUND,
      nullptr));
}

}  // namespace duvo3
