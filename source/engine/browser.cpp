#include "engine/browser.h"

#include <glib/gstdio.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <map>
#include <optional>
#include <string>

#include "lib/messaging/console_message.h"
#include "lib/messaging/message_codec.h"
#include "engine/certificate_serial.h"
#include "engine/web_context.h"
#include "lib/base/callback_guard.h"
#include "lib/base/files.h"
#include "lib/base/logs.h"
#include "lib/script/gchar_ptr.h"

namespace duvo3 {

namespace {

// Every live browser, by id. The map keeps each browser alive until its view is destroyed,
// whoever else still holds it.
std::map<int, std::shared_ptr<Browser>>& LiveBrowsers() {
  static std::map<int, std::shared_ptr<Browser>> browsers;
  return browsers;
}

// A hidden page would have its timers slowed to about one run a second; the application
// browser is never shown and runs the application's logic on them.
inline constexpr const char* kHiddenTimerThrottlingFeature = "HiddenPageDOMTimerThrottling";

void DisableFeature(WebKitSettings* settings, const char* identifier) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (g_strcmp0(webkit_feature_get_identifier(feature), identifier) == 0) {
      webkit_settings_set_feature_enabled(settings, feature, FALSE);
    }
  }
  webkit_feature_list_unref(features);
}

std::shared_ptr<Browser> SharedFrom(gpointer self) {
  return static_cast<Browser*>(self)->shared_from_this();
}

inline constexpr double kZoomStep = 1.2;

// A popup's own window where its request tells no size.
inline constexpr int kOwnWindowWidth = 800;
inline constexpr int kOwnWindowHeight = 600;

std::string Text(const char* text) { return text != nullptr ? text : ""; }

std::string PathFromUri(const char* uri) {
  if (uri == nullptr) return {};
  return TakeGChar(g_filename_from_uri(uri, nullptr, nullptr));
}

// A relative path is taken from the current folder (the application folder).
std::string FileUriFromPath(const std::string& path) {
  GCharPtr absolute(g_canonicalize_filename(path.c_str(), nullptr));
  return TakeGChar(g_filename_to_uri(absolute.get(), nullptr, nullptr));
}

std::string HeaderValue(SoupMessageHeaders* headers, const char* name) {
  return headers != nullptr ? Text(soup_message_headers_get_one(headers, name)) : std::string();
}

bool IsHttpUrl(const std::string& url) {
  return g_ascii_strncasecmp(url.c_str(), "http://", 7) == 0 ||
         g_ascii_strncasecmp(url.c_str(), "https://", 8) == 0;
}

// A URL as the engine writes it in its requests (its host lower-cased, an empty path as "/").
std::string EngineUrl(const std::string& url) {
  GRef<WebKitURIRequest> request(webkit_uri_request_new(url.c_str()));
  return Text(webkit_uri_request_get_uri(request.get()));
}

// A load of an HTTP(S) URL that commits as the empty page: the engine's answer to a port it
// refuses.
bool BlockedInPlace(const std::string& started, const std::string& committed) {
  return committed == "about:blank" && IsHttpUrl(started);
}

// A load that started on an HTTP(S) URL and failed at a URL of another scheme: the engine
// refused a redirect there.
bool RedirectedAwayFromHttp(const std::string& startUrl, const std::string& failedUrl) {
  if (!IsHttpUrl(startUrl) || failedUrl.empty() || IsHttpUrl(failedUrl)) return false;
  return g_uri_peek_scheme(failedUrl.c_str()) != nullptr;
}

// ---- Navigations, popups, certificates, resources ----

// The engine's navigation types as the host's transition types (link, explicit, form
// submission, reload; back and forward add their qualifier to the link).
int TransitionType(WebKitNavigationType type) {
  constexpr int kLink = 0;
  constexpr int kExplicit = 1;
  constexpr int kFormSubmit = 7;
  constexpr int kReload = 8;
  constexpr int kForwardBack = 0x01000000;
  switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
      return kLink;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
      return kFormSubmit;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
      return kLink | kForwardBack;
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
      return kReload;
    default:
      return kExplicit;
  }
}

HeaderList HeadersOf(SoupMessageHeaders* headers) {
  HeaderList list;
  if (headers == nullptr) return list;
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter, headers);
  const char* name = nullptr;
  const char* value = nullptr;
  while (soup_message_headers_iter_next(&iter, &name, &value)) {
    list.emplace_back(Text(name), Text(value));
  }
  return list;
}

std::string MethodOf(WebKitURIRequest* request) {
  std::string method = Text(webkit_uri_request_get_http_method(request));
  return method.empty() ? "GET" : method;
}

NavigationRequest NavigationOf(WebKitNavigationAction* action) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  NavigationRequest navigation;
  navigation.url = Text(webkit_uri_request_get_uri(request));
  navigation.method = MethodOf(request);
  for (auto& [name, value] : HeadersOf(webkit_uri_request_get_http_headers(request))) {
    navigation.headers.emplace(std::move(name), std::move(value));
  }
  navigation.userGesture = webkit_navigation_action_is_user_gesture(action);
  navigation.redirect = webkit_navigation_action_is_redirect(action);
  navigation.transitionType = TransitionType(webkit_navigation_action_get_navigation_type(action));
  return navigation;
}

ResponseInfo ResponseOf(WebKitResponsePolicyDecision* decision) {
  ResponseInfo info;
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
  info.url = Text(webkit_uri_response_get_uri(response));
  info.httpStatus = static_cast<int>(webkit_uri_response_get_status_code(response));
  info.mimeType = Text(webkit_uri_response_get_mime_type(response));
  info.canShow = webkit_response_policy_decision_is_mime_type_supported(decision) != FALSE;
  info.headers = HeadersOf(webkit_uri_response_get_http_headers(response));
  if (WebKitURIRequest* request = webkit_response_policy_decision_get_request(decision)) {
    info.requestMethod = MethodOf(request);
    info.requestHeaders = HeadersOf(webkit_uri_request_get_http_headers(request));
  }
  return info;
}

// A middle click or a modifier opens behind the current page.
PopupRequest PopupOf(WebKitNavigationAction* action, const char* frameName, int disposition) {
  PopupRequest popup;
  popup.url = Text(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
  popup.frameName = Text(frameName);
  if (popup.frameName == "_blank") popup.frameName.clear();
  popup.userGesture = webkit_navigation_action_is_user_gesture(action);
  const guint button = webkit_navigation_action_get_mouse_button(action);
  const guint modifiers = webkit_navigation_action_get_modifiers(action);
  popup.disposition = button == GDK_BUTTON_MIDDLE || (modifiers & GDK_CONTROL_MASK) != 0
                          ? kDispositionNewBackgroundTab
                          : disposition;
  return popup;
}

std::optional<std::vector<std::uint8_t>> BytesOf(const guint8* data, gsize length) {
  if (data == nullptr) return std::nullopt;
  return std::vector<std::uint8_t>(data, data + length);
}

// Seconds from 1601-01-01 to 1970-01-01.
inline constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600LL;

std::optional<std::int64_t> BaseTimeOf(GDateTime* time) {
  if (time == nullptr) return std::nullopt;
  return (g_date_time_to_unix(time) + kSecondsFrom1601To1970) * G_USEC_PER_SEC +
         g_date_time_get_microsecond(time);
}

// The decision on one refused certificate; the first answer counts.
class EngineCertificateDecision : public CertificateDecision {
 public:
  EngineCertificateDecision(std::weak_ptr<Browser> browser, GTlsCertificate* certificate,
                            std::string host)
      : browser_(std::move(browser)),
        certificate_(GRef<GTlsCertificate>::Retain(certificate)),
        host_(std::move(host)) {}

  void Allow(const std::string& url) override {
    if (answered_) return;
    answered_ = true;
    std::shared_ptr<Browser> browser = browser_.lock();
    if (!browser || browser->closed()) return;
    if (certificate_) {
      webkit_web_context_allow_tls_certificate_for_host(
          webkit_web_view_get_context(browser->view()), certificate_.get(), host_.c_str());
    }
    browser->LoadUrl(url);
  }
  void Refuse() override { answered_ = true; }

 private:
  std::weak_ptr<Browser> browser_;
  GRef<GTlsCertificate> certificate_;
  std::string host_;
  bool answered_ = false;
};

// One resource load being watched until it finishes.
struct WatchedResource {
  std::weak_ptr<Browser> browser;
  int status = kResourceLoadSuccess;
};

// ---- Downloads ----

// One download of one of the host's views, from the moment the engine starts it until it
// ends. The engine keeps the download object; this record keeps what the host decided.
class EngineDownload : public DownloadControl,
                       public std::enable_shared_from_this<EngineDownload> {
 public:
  EngineDownload(WebKitDownload* download, std::weak_ptr<Browser> browser, std::uint32_t id)
      : download_(GRef<WebKitDownload>::Retain(download)), browser_(std::move(browser)), id_(id) {}

  void Continue(const std::string& path, bool showDialog) override {
    if (decided_ || ended_) return;
    decided_ = true;
    if (showDialog) {
      AskForTarget(path);
      return;
    }
    SaveBeside(path);
  }

  void Cancel() override {
    decided_ = true;
    if (canceled_ || ended_) return;
    canceled_ = true;
    webkit_download_cancel(download_.get());
  }

  DownloadItemInfo Info() const {
    DownloadItemInfo info;
    info.id = id_;
    info.isValid = true;
    info.canceled = canceled_;
    info.complete = finished_ && !failed_ && !canceled_;
    info.inProgress = !ended_ && !canceled_;
    WebKitDownload* download = download_.get();
    info.fullPath = PathFromUri(webkit_download_get_destination(download));
    if (info.fullPath.empty()) info.fullPath = destination_;
    if (WebKitURIRequest* request = webkit_download_get_request(download)) {
      info.originalUrl = Text(webkit_uri_request_get_uri(request));
    }
    info.receivedBytes = static_cast<std::int64_t>(webkit_download_get_received_data_length(download));
    if (WebKitURIResponse* response = webkit_download_get_response(download)) {
      info.url = Text(webkit_uri_response_get_uri(response));
      info.mimeType = Text(webkit_uri_response_get_mime_type(response));
      const guint64 length = webkit_uri_response_get_content_length(response);
      if (length > 0) info.totalBytes = static_cast<std::int64_t>(length);
      info.contentDisposition =
          HeaderValue(webkit_uri_response_get_http_headers(response), "Content-Disposition");
    }
    if (info.url.empty()) info.url = info.originalUrl;
    if (info.totalBytes > 0) {
      info.percentComplete = static_cast<int>(info.receivedBytes * 100 / info.totalBytes);
    } else if (info.complete) {
      info.percentComplete = 100;
    }
    const double elapsed = webkit_download_get_elapsed_time(download);
    if (elapsed > 0) info.currentSpeed = static_cast<std::int64_t>(info.receivedBytes / elapsed);
    info.suggestedFileName = suggestedName_;
    return info;
  }

  void Start() {
    WebKitDownload* download = download_.get();
    g_signal_connect(download, "decide-destination", G_CALLBACK(OnDecideDestination), this);
    g_signal_connect(download, "received-data", G_CALLBACK(OnReceivedData), this);
    g_signal_connect(download, "failed", G_CALLBACK(OnFailed), this);
    g_signal_connect(download, "finished", G_CALLBACK(OnFinished), this);
  }

  static std::map<WebKitDownload*, std::shared_ptr<EngineDownload>>& Live() {
    static std::map<WebKitDownload*, std::shared_ptr<EngineDownload>> downloads;
    return downloads;
  }

 private:
  void SetDestination(const std::string& path) {
    destination_ = path;
    const std::string uri = FileUriFromPath(path);
    if (uri.empty()) {
      WriteHostLog("[Download Error]: no file for \"" + path + "\"", true);
      Cancel();
      return;
    }
    MakeFolderOf(PathFromUri(uri.c_str()));
    webkit_download_set_destination(download_.get(), uri.c_str());
  }

  // The engine saves only into a folder that is there: a folder named by the application but
  // not made yet is made, its parents with it. Should that fail, it is logged, and the download
  // fails (or, with no file of its own made, is cancelled) and is reported like any other.
  static void MakeFolderOf(const std::string& file) {
    GCharPtr folder(g_path_get_dirname(file.c_str()));
    if (g_mkdir_with_parents(folder.get(), 0755) != 0) {
      WriteHostLog(std::string("[Download Error]: cannot make the folder \"") + folder.get() +
                       "\": " + g_strerror(errno),
                   true);
    }
  }

  // The engine, told not to overwrite, fails on a taken name and then deletes the file it
  // "failed to write": the file that was there. So the download first makes its own empty
  // file, at `path` or a free name beside it, and the engine may replace only that one.
  void SaveBeside(const std::string& path) {
    const std::string disk = PathFromUri(FileUriFromPath(path).c_str());
    if (disk.empty()) {
      SetDestination(path);
      return;
    }
    MakeFolderOf(disk);
    std::optional<std::string> made = CreateFreeFile(disk);
    if (!made) {
      WriteHostLog("[Download Error]: cannot make a file for \"" + disk + "\": " + g_strerror(errno),
                   true);
      Cancel();
      return;
    }
    ownFile_ = *made;
    webkit_download_set_allow_overwrite(download_.get(), TRUE);
    SetDestination(*made);
  }

  // A download that did not finish leaves nothing of itself: the file it made is removed, and
  // nothing else (the name was free when the download took it).
  void RemoveOwnFile() {
    if (ownFile_.empty()) return;
    g_unlink(ownFile_.c_str());
    ownFile_.clear();
  }

  // The engine waits for the destination (the download was taken over in decide-destination)
  // while the dialog is open.
  void AskForTarget(const std::string& proposal) {
    std::shared_ptr<Browser> browser = browser_.lock();
    GtkWidget* top = browser ? gtk_widget_get_toplevel(browser->widget()) : nullptr;
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        nullptr, GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr, GTK_FILE_CHOOSER_ACTION_SAVE,
        nullptr, nullptr);
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
    const std::string name = proposal.empty() ? suggestedName_ : proposal;
    GCharPtr base(g_path_get_basename(name.c_str()));
    GCharPtr folder(g_path_get_dirname(name.c_str()));
    if (g_path_is_absolute(name.c_str())) {
      gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), folder.get());
    }
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), base.get());
    auto* self = new std::shared_ptr<EngineDownload>(shared_from_this());
    g_signal_connect_data(
        dialog, "response",
        G_CALLBACK(+[](GtkNativeDialog* native, gint response, gpointer data) {
          auto* held = static_cast<std::shared_ptr<EngineDownload>*>(data);
          GuardCallback("OnBeforeDownload", [&] {
            GCharPtr file(response == GTK_RESPONSE_ACCEPT
                              ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(native))
                              : nullptr);
            // Dismissing the dialog cancels the download.
            if (file) {
              (*held)->SetDestination(file.get());
            } else {
              (*held)->Cancel();
            }
          });
          g_object_unref(native);
        }),
        self, [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<EngineDownload>*>(data); },
        G_CONNECT_DEFAULT);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  }

  void Update() {
    std::shared_ptr<Browser> browser = browser_.lock();
    if (!browser || !browser->handler()) return;
    std::shared_ptr<EngineDownload> self = shared_from_this();
    browser->Emit(
        {BrowserEventKind::kDownloadUpdated, DownloadEvent{Info(), suggestedName_}, self});
  }

  static gboolean OnDecideDestination(WebKitDownload*, gchar* suggested, gpointer data) {
    auto* self = static_cast<EngineDownload*>(data);
    bool handled = false;
    GuardCallback("OnBeforeDownload", [&] {
      std::shared_ptr<EngineDownload> keep = self->shared_from_this();
      self->suggestedName_ = Text(suggested);
      std::shared_ptr<Browser> browser = self->browser_.lock();
      if (!browser || !browser->handler()) return;
      handled = browser->Emit({BrowserEventKind::kBeforeDownload,
                               DownloadEvent{self->Info(), self->suggestedName_}, keep});
      if (!handled) {
        // The engine's own choice would be this folder and name, but it would delete a file
        // of that name instead of choosing a free one.
        handled = true;
        std::optional<std::string> target =
            DownloadTargetPath(UserDownloadFolder(), self->suggestedName_);
        if (target) {
          self->Continue(*target, false);
        } else {
          self->Cancel();
        }
        return;
      }
      if (self->decided_) return;
      // Taken over but left undecided: its first update decides, and nothing else would.
      self->Update();
      if (!self->decided_) self->Cancel();
    });
    return handled ? TRUE : FALSE;
  }

  static void OnReceivedData(WebKitDownload*, guint64, gpointer data) {
    auto* self = static_cast<EngineDownload*>(data);
    GuardCallback("OnDownloadUpdated", [&] {
      if (!self->canceled_) self->Update();
    });
  }

  static void OnFailed(WebKitDownload*, GError* error, gpointer data) {
    auto* self = static_cast<EngineDownload*>(data);
    GuardCallback("OnDownloadUpdated", [&] {
      self->failed_ = true;
      self->RemoveOwnFile();
      if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
        self->canceled_ = true;
        return;
      }
      // The update that the engine's "finished" brings reports the failure to the host.
      const DownloadItemInfo info = self->Info();
      WriteHostLog("[Download Error]: " + info.url + " -> \"" + info.fullPath + "\": " +
                       (error != nullptr ? error->message : "failed"),
                   true);
    });
  }

  static void OnFinished(WebKitDownload* download, gpointer data) {
    auto* self = static_cast<EngineDownload*>(data);
    GuardCallback("OnDownloadUpdated", [&] {
      std::shared_ptr<EngineDownload> keep = self->shared_from_this();
      self->finished_ = true;
      self->ended_ = true;
      self->Update();
      g_signal_handlers_disconnect_by_data(download, self);
      Live().erase(download);
    });
  }

  GRef<WebKitDownload> download_;
  std::weak_ptr<Browser> browser_;
  std::uint32_t id_;
  std::string suggestedName_;
  std::string destination_;
  // The file this download made for itself (SaveBeside), removed should it fail.
  std::string ownFile_;
  bool decided_ = false;
  bool canceled_ = false;
  bool failed_ = false;
  bool finished_ = false;
  bool ended_ = false;
};

}  // namespace

std::string UserDownloadFolder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return folder != nullptr ? folder : g_get_home_dir();
}

namespace {

void OnDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
  GuardCallback("OnBeforeDownload", [&] {
    static std::uint32_t lastId = 0;
    std::shared_ptr<Browser> browser = Browser::FromView(webkit_download_get_web_view(download));
    // Downloads of views that are not the host's (none today) keep the engine's handling.
    if (!browser) return;
    auto tracked = std::make_shared<EngineDownload>(download, browser, ++lastId);
    EngineDownload::Live()[download] = tracked;
    tracked->Start();
  });
}

// The engine looks a page's icon up in its favicon database, which is off until it has a
// folder; it must have one before anything loads in the context.
void EnableFavicons(WebKitWebContext* context) {
  if (webkit_web_context_get_favicon_database_directory(context) != nullptr) return;
  WebKitWebsiteDataManager* manager = webkit_web_context_get_website_data_manager(context);
  const char* base = manager != nullptr ? webkit_website_data_manager_get_base_data_directory(manager)
                                        : nullptr;
  if (base == nullptr) return;
  GCharPtr folder(g_build_filename(base, "icondatabase", nullptr));
  webkit_web_context_set_favicon_database_directory(context, folder.get());
}

// Each context is watched once, however many views of it come and go and in whatever order
// views of other contexts are made: a second connection would track every download twice, and
// the first tracker would be freed while the engine still signals it.
void WatchDownloads(WebKitWebContext* context) {
  static const char* const kWatchedKey = "duvo3-downloads-watched";
  if (g_object_get_data(G_OBJECT(context), kWatchedKey) != nullptr) return;
  g_object_set_data(G_OBJECT(context), kWatchedKey, GINT_TO_POINTER(1));
  g_signal_connect(context, "download-started", G_CALLBACK(OnDownloadStarted), nullptr);
}

// ---- Authentication ----

std::string AuthSchemeName(WebKitAuthenticationScheme scheme) {
  switch (scheme) {
    case WEBKIT_AUTHENTICATION_SCHEME_HTTP_BASIC: return "basic";
    case WEBKIT_AUTHENTICATION_SCHEME_HTTP_DIGEST: return "digest";
    case WEBKIT_AUTHENTICATION_SCHEME_HTML_FORM: return "form";
    case WEBKIT_AUTHENTICATION_SCHEME_NTLM: return "ntlm";
    case WEBKIT_AUTHENTICATION_SCHEME_NEGOTIATE: return "negotiate";
    case WEBKIT_AUTHENTICATION_SCHEME_CLIENT_CERTIFICATE_REQUESTED: return "client-certificate";
    case WEBKIT_AUTHENTICATION_SCHEME_SERVER_TRUST_EVALUATION_REQUESTED: return "server-trust";
    case WEBKIT_AUTHENTICATION_SCHEME_CLIENT_CERTIFICATE_PIN_REQUESTED: return "client-certificate-pin";
    default: return "";
  }
}

class EngineAuthCallback : public AuthCallback {
 public:
  explicit EngineAuthCallback(WebKitAuthenticationRequest* request)
      : request_(GRef<WebKitAuthenticationRequest>::Retain(request)) {}
  ~EngineAuthCallback() override {
    // A challenge nobody answered gets no credentials.
    if (!answered_) webkit_authentication_request_cancel(request_.get());
  }
  void Continue(const std::string& user, const std::string& password) override {
    if (answered_) return;
    answered_ = true;
    WebKitCredential* credential = webkit_credential_new(user.c_str(), password.c_str(),
                                                         WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
    webkit_authentication_request_authenticate(request_.get(), credential);
    webkit_credential_free(credential);
  }
  void Cancel() override {
    if (answered_) return;
    answered_ = true;
    webkit_authentication_request_cancel(request_.get());
  }

 private:
  GRef<WebKitAuthenticationRequest> request_;
  bool answered_ = false;
};

struct LoadErrorRow {
  GQuark (*domain)();
  int engineCode;
  int code;
  const char* text;
};

GQuark IoErrorDomain() { return G_IO_ERROR; }
GQuark ResolverErrorDomain() { return G_RESOLVER_ERROR; }
GQuark TlsErrorDomain() { return G_TLS_ERROR; }
GQuark NetworkErrorDomain() { return WEBKIT_NETWORK_ERROR; }
GQuark PolicyErrorDomain() { return WEBKIT_POLICY_ERROR; }

inline constexpr int kAnyCode = -1;
inline constexpr int kErrFailed = -2;
inline constexpr const char* kErrFailedText = "ERR_FAILED";

// The engine's errors in the network error codes and names that the host reports.
const LoadErrorRow kLoadErrors[] = {
    {NetworkErrorDomain, WEBKIT_NETWORK_ERROR_CANCELLED, -3, "ERR_ABORTED"},
    {NetworkErrorDomain, WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST, -6, "ERR_FILE_NOT_FOUND"},
    {NetworkErrorDomain, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, -302, "ERR_UNKNOWN_URL_SCHEME"},
    {NetworkErrorDomain, WEBKIT_NETWORK_ERROR_TRANSPORT, kErrFailed, kErrFailedText},
    {PolicyErrorDomain, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, -3, "ERR_ABORTED"},
    {PolicyErrorDomain, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT, -312, "ERR_UNSAFE_PORT"},
    {PolicyErrorDomain, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI, -301, "ERR_DISALLOWED_URL_SCHEME"},
    {PolicyErrorDomain, WEBKIT_POLICY_ERROR_CANNOT_SHOW_MIME_TYPE, -3, "ERR_ABORTED"},
    {IoErrorDomain, G_IO_ERROR_CONNECTION_REFUSED, -102, "ERR_CONNECTION_REFUSED"},
    {IoErrorDomain, G_IO_ERROR_TIMED_OUT, -118, "ERR_CONNECTION_TIMED_OUT"},
    {IoErrorDomain, G_IO_ERROR_HOST_UNREACHABLE, -109, "ERR_ADDRESS_UNREACHABLE"},
    {IoErrorDomain, G_IO_ERROR_NETWORK_UNREACHABLE, -106, "ERR_INTERNET_DISCONNECTED"},
    {IoErrorDomain, G_IO_ERROR_CONNECTION_CLOSED, -100, "ERR_CONNECTION_CLOSED"},
    {IoErrorDomain, G_IO_ERROR_BROKEN_PIPE, -101, "ERR_CONNECTION_RESET"},
    {IoErrorDomain, G_IO_ERROR_CANCELLED, -3, "ERR_ABORTED"},
    {IoErrorDomain, G_IO_ERROR_NOT_FOUND, -6, "ERR_FILE_NOT_FOUND"},
    {IoErrorDomain, G_IO_ERROR_PERMISSION_DENIED, -10, "ERR_ACCESS_DENIED"},
    {ResolverErrorDomain, kAnyCode, -105, "ERR_NAME_NOT_RESOLVED"},
    {TlsErrorDomain, kAnyCode, -107, "ERR_SSL_PROTOCOL_ERROR"},
};

}  // namespace

LoadError MapLoadError(const GError* error) {
  LoadError mapped{kErrFailed, kErrFailedText};
  if (error == nullptr) return mapped;
  mapped.domain = error->domain;
  mapped.engineCode = error->code;
  for (const LoadErrorRow& row : kLoadErrors) {
    if (error->domain == row.domain() && (row.engineCode == kAnyCode || error->code == row.engineCode)) {
      mapped.code = row.code;
      mapped.text = row.text;
      break;
    }
  }
  return mapped;
}

PolicyHold::PolicyHold(WebKitWebView* view, WebKitPolicyDecision* decision,
                       WebKitPolicyDecisionType type, std::string url)
    : view_(GRef<WebKitWebView>::Retain(view)),
      decision_(GRef<WebKitPolicyDecision>::Retain(decision)),
      type_(type),
      url_(std::move(url)) {}

// The engine would go on with a decision let go undecided: a hold that nobody decided stops it.
PolicyHold::~PolicyHold() { Ignore(); }

void PolicyHold::Use() { Decide(State::kUsed); }
void PolicyHold::Ignore() { Decide(State::kIgnored); }
void PolicyHold::Download() { Decide(State::kDownloaded); }

void PolicyHold::Default() {
  if (!pending()) return;
  // The engine lets every navigation go; a response it decides by its type.
  if (type_ != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    Use();
    return;
  }
  state_ = State::kUsed;
  // The view class's own handler of the signal is what the engine runs when no handler took
  // the decision.
  WEBKIT_WEB_VIEW_GET_CLASS(view_.get())->decide_policy(view_.get(), decision_.get(), type_);
}

void PolicyHold::Decide(State state) {
  if (!pending()) return;
  state_ = state;
  switch (state) {
    case State::kUsed:
      if (type_ == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        if (std::shared_ptr<Browser> browser = Browser::FromView(view_.get())) {
          browser->loadStartUrl_ = url_;
          if (starter_) browser->loadStarter_ = *starter_;
        }
      }
      webkit_policy_decision_use(decision_.get());
      break;
    case State::kDownloaded:
      webkit_policy_decision_download(decision_.get());
      break;
    default:
      webkit_policy_decision_ignore(decision_.get());
      break;
  }
}

int CertificateErrorCode(GTlsCertificateFlags flags) {
  // The first flag that names the fault decides, in the order the host's codes rank them.
  struct Row {
    GTlsCertificateFlags flag;
    int code;
  };
  static constexpr Row kRows[] = {
      {G_TLS_CERTIFICATE_BAD_IDENTITY, -200},   // common name invalid
      {G_TLS_CERTIFICATE_NOT_ACTIVATED, -201},  // date invalid
      {G_TLS_CERTIFICATE_EXPIRED, -201},
      {G_TLS_CERTIFICATE_UNKNOWN_CA, -202},     // authority invalid
      {G_TLS_CERTIFICATE_REVOKED, -206},
      {G_TLS_CERTIFICATE_INSECURE, -208},       // weak signature algorithm
  };
  for (const Row& row : kRows) {
    if ((flags & row.flag) != 0) return row.code;
  }
  return -207;  // certificate invalid
}

CertificateError CertificateErrorOf(const char* uri, GTlsCertificate* certificate,
                                    GTlsCertificateFlags flags) {
  CertificateError error;
  error.url = Text(uri);
  GUri* parsed = g_uri_parse(error.url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (parsed != nullptr) {
    error.host = Text(g_uri_get_host(parsed));
    g_uri_unref(parsed);
  }
  error.code = CertificateErrorCode(flags);
  if (certificate == nullptr) return error;
  GCharPtr subject(g_tls_certificate_get_subject_name(certificate));
  GCharPtr issuer(g_tls_certificate_get_issuer_name(certificate));
  error.subject = Text(subject.get());
  error.issuer = Text(issuer.get());
  GDateTime* from = g_tls_certificate_get_not_valid_before(certificate);
  GDateTime* until = g_tls_certificate_get_not_valid_after(certificate);
  error.validFrom = BaseTimeOf(from);
  error.validUntil = BaseTimeOf(until);
  if (from != nullptr) g_date_time_unref(from);
  if (until != nullptr) g_date_time_unref(until);
  GByteArray* der = nullptr;
  gchar* pem = nullptr;
  g_object_get(certificate, "certificate", &der, "certificate-pem", &pem, nullptr);
  if (der != nullptr) {
    error.der = BytesOf(der->data, der->len);
    error.serial = CertificateSerialNumber(der->data, der->len);
    g_byte_array_unref(der);
  }
  GCharPtr pemText(pem);
  if (pemText) {
    error.pem = BytesOf(reinterpret_cast<const guint8*>(pemText.get()), strlen(pemText.get()));
  }
  return error;
}

std::shared_ptr<Browser> Browser::Create(const BrowserOptions& options,
                                         std::shared_ptr<BrowserHandler> handler) {
  WebKitWebContext* context = WebContext::Get(options.context);
  if (context == nullptr) return nullptr;
  EnableFavicons(context);
  GRef<WebKitSettings> settings(webkit_settings_new());
  webkit_settings_set_enable_javascript(settings.get(), options.javascript);
  webkit_settings_set_javascript_can_access_clipboard(settings.get(),
                                                      options.javascriptAccessClipboard);
  webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), TRUE);
  webkit_settings_set_enable_developer_extras(settings.get(), options.developerExtras);
  if (options.runHidden) DisableFeature(settings.get(), kHiddenTimerThrottlingFeature);
  // Every view of the host gets host objects, whose registration ends when a page is left: a
  // page restored from the back/forward cache would keep objects that no longer work. Going
  // back loads the page again instead.
  webkit_settings_set_enable_page_cache(settings.get(), FALSE);

  return MakeLive(GRef<WebKitWebView>::Sink(WEBKIT_WEB_VIEW(g_object_new(
                      WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings.get(),
                      nullptr))),
                  std::move(handler));
}

std::shared_ptr<Browser> Browser::MakeLive(GRef<WebKitWebView> view,
                                           std::shared_ptr<BrowserHandler> handler) {
  std::shared_ptr<Browser> browser(new Browser());
  browser->view_ = std::move(view);
  browser->id_ = static_cast<int>(webkit_web_view_get_page_id(browser->view_.get()));
  browser->handler_ = std::move(handler);
  Browser* raw = browser.get();
  g_signal_connect(raw->view(), "close", G_CALLBACK(OnCloseSignal), raw);
  g_signal_connect(raw->view(), "destroy", G_CALLBACK(OnDestroySignal), raw);
  g_signal_connect(raw->view(), "user-message-received", G_CALLBACK(OnUserMessage), raw);
  g_signal_connect(raw->view(), "load-changed", G_CALLBACK(OnLoadChanged), raw);
  g_signal_connect(raw->view(), "load-failed", G_CALLBACK(OnLoadFailed), raw);
  g_signal_connect(raw->view(), "notify::title", G_CALLBACK(OnTitleNotify), raw);
  g_signal_connect(raw->view(), "notify::uri", G_CALLBACK(OnUriNotify), raw);
  g_signal_connect(raw->view(), "notify::is-loading", G_CALLBACK(OnLoadingNotify), raw);
  g_signal_connect(raw->view(), "notify::favicon", G_CALLBACK(OnFaviconNotify), raw);
  g_signal_connect(raw->view(), "mouse-target-changed", G_CALLBACK(OnMouseTarget), raw);
  g_signal_connect(raw->view(), "decide-policy", G_CALLBACK(OnDecidePolicy), raw);
  g_signal_connect(raw->view(), "authenticate", G_CALLBACK(OnAuthenticate), raw);
  g_signal_connect(raw->view(), "key-press-event", G_CALLBACK(OnKeySignal), raw);
  g_signal_connect(raw->view(), "key-release-event", G_CALLBACK(OnKeySignal), raw);
  g_signal_connect(raw->view(), "context-menu", G_CALLBACK(OnContextMenuSignal), raw);
  g_signal_connect(raw->view(), "focus-in-event", G_CALLBACK(OnFocusInSignal), raw);
  g_signal_connect(raw->view(), "create", G_CALLBACK(OnCreate), raw);
  g_signal_connect(raw->view(), "ready-to-show", G_CALLBACK(OnReadyToShow), raw);
  g_signal_connect(raw->view(), "load-failed-with-tls-errors", G_CALLBACK(OnTlsErrors), raw);
  g_signal_connect(raw->view(), "resource-load-started", G_CALLBACK(OnResourceLoadStarted), raw);
  g_signal_connect(raw->view(), "web-process-terminated",
                   G_CALLBACK(OnWebProcessTerminatedSignal), raw);
  WatchDownloads(webkit_web_view_get_context(raw->view()));
  LiveBrowsers()[browser->id_] = browser;

  // As with a browser made synchronously, its first callback runs once the caller is back
  // in the main loop.
  auto* pending = new std::weak_ptr<Browser>(browser);
  g_idle_add_full(
      G_PRIORITY_HIGH_IDLE,
      [](gpointer data) -> gboolean {
        auto* weak = static_cast<std::weak_ptr<Browser>*>(data);
        if (std::shared_ptr<Browser> created = weak->lock()) {
          if (!created->closed_ && created->handler_) {
            GuardCallback("OnAfterCreated", [&] { created->handler_->OnAfterCreated(created); });
          }
        }
        return G_SOURCE_REMOVE;
      },
      pending, [](gpointer data) { delete static_cast<std::weak_ptr<Browser>*>(data); });
  return browser;
}

std::shared_ptr<Browser> Browser::FromId(int id) {
  auto found = LiveBrowsers().find(id);
  return found == LiveBrowsers().end() ? nullptr : found->second;
}

std::shared_ptr<Browser> Browser::FromView(WebKitWebView* view) {
  if (view == nullptr) return nullptr;
  for (const auto& [id, browser] : LiveBrowsers()) {
    if (browser->view() == view) return browser;
  }
  return nullptr;
}

Browser::~Browser() {
  if (view_) g_signal_handlers_disconnect_by_data(view_.get(), this);
}

void Browser::LoadUrl(const std::string& url, const LoadStarter& starter) {
  if (closed_) return;
  if (errorPagePending_ || errorPageLoading_) {
    deferredUrl_ = url;
    deferredStarter_ = starter;
    return;
  }
  AskLoad(url, starter);
}

void Browser::AskLoad(const std::string& url, const LoadStarter& starter) {
  askedLoad_ = AskedLoad{EngineUrl(url), starter};
  addressPending_ = true;
  webkit_web_view_load_uri(view(), url.c_str());
}

LoadStarter Browser::StarterOf(const NavigationRequest& navigation) {
  // The engine decides the navigation of a load asked of it later, after any navigation its
  // page started meanwhile; only the navigation of the asked URL is the asker's.
  if (askedLoad_ && !navigation.redirect && askedLoad_->url == navigation.url) {
    LoadStarter starter = std::move(askedLoad_->starter);
    askedLoad_.reset();
    return starter;
  }
  return LoadStarter::Document(documentUrl_);
}

void Browser::LoadContent(const std::string& body, const std::string& mimeType,
                          const std::string& baseUrl) {
  if (closed_) return;
  GBytes* bytes = g_bytes_new(body.data(), body.size());
  addressPending_ = true;
  webkit_web_view_load_bytes(view(), bytes, mimeType.empty() ? nullptr : mimeType.c_str(),
                             nullptr, baseUrl.c_str());
  g_bytes_unref(bytes);
}

void Browser::Reload() {
  if (!closed_) webkit_web_view_reload(view());
}

void Browser::RequestClose() {
  if (!closed_) webkit_web_view_try_close(view());
}

void Browser::Destroy() {
  if (!closed_) gtk_widget_destroy(widget());
}

bool Browser::SendProcessMessage(const ObjectMessage& message) {
  if (closed_) return false;
  WebKitUserMessage* userMessage =
      webkit_user_message_new(message.name.c_str(), ObjectMessageParameters(message));
  webkit_web_view_send_message_to_page(view(), userMessage, nullptr, nullptr, nullptr);
  return true;
}

std::string Browser::Url() const {
  return closed_ ? std::string() : Text(webkit_web_view_get_uri(view()));
}

double Browser::ZoomLevel() const {
  if (closed_) return 0;
  const double factor = webkit_web_view_get_zoom_level(view());
  return factor > 0 ? std::log(factor) / std::log(kZoomStep) : 0;
}

void Browser::SetZoomLevel(double level) {
  if (!closed_) webkit_web_view_set_zoom_level(view(), std::pow(kZoomStep, level));
}

void Browser::ShowInOwnWindow(const PopupRequest& request) {
  if (closed_ || gtk_widget_get_parent(widget()) != nullptr) return;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  const auto positive = [](const std::optional<int>& size, int fallback) {
    return size && *size > 0 ? *size : fallback;
  };
  gtk_window_set_default_size(GTK_WINDOW(window), positive(request.width, kOwnWindowWidth),
                              positive(request.height, kOwnWindowHeight));
  if (request.x || request.y) {
    gtk_window_move(GTK_WINDOW(window), request.x.value_or(0), request.y.value_or(0));
  }
  gtk_container_add(GTK_CONTAINER(window), widget());
  // The page's window.close() takes the view; its window goes with it.
  g_signal_connect_object(widget(), "destroy", G_CALLBACK(+[](GtkWidget*, gpointer top) {
                            GuardCallback("PopupViewDestroy",
                                          [&] { gtk_widget_destroy(GTK_WIDGET(top)); });
                          }),
                          window, GConnectFlags(0));
  // Closing the window is a close request of the page, which may refuse it.
  g_signal_connect_data(
      window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
        GuardCallback("DoClose", [&] {
          if (std::shared_ptr<Browser> browser = static_cast<std::weak_ptr<Browser>*>(data)->lock()) {
            browser->RequestClose();
          }
        });
        return TRUE;
      }),
      new std::weak_ptr<Browser>(weak_from_this()),
      [](gpointer data, GClosure*) { delete static_cast<std::weak_ptr<Browser>*>(data); },
      GConnectFlags(0));
  gtk_widget_show_all(window);
}

void Browser::ShowInspector() {
  if (!closed_) webkit_web_inspector_show(webkit_web_view_get_inspector(view()));
}

void Browser::CloseInspector() {
  if (!closed_) webkit_web_inspector_close(webkit_web_view_get_inspector(view()));
}

void Browser::SetCorsAllowlist(const std::vector<std::string>& patterns) {
  if (closed_) return;
  std::vector<const gchar*> list;
  for (const std::string& pattern : patterns) list.push_back(pattern.c_str());
  list.push_back(nullptr);
  webkit_web_view_set_cors_allowlist(view(), patterns.empty() ? nullptr : list.data());
}

void Browser::EvaluateScript(const std::string& script) {
  if (closed_ || script.empty()) return;
  webkit_web_view_evaluate_javascript(view(), script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

namespace {

inline constexpr const char* kPrintToFilePrinter = "Print to File";
inline constexpr const char* kPdfOutputFormat = "pdf";

GRef<GtkPageSetup> PageSetupOf(const PdfPageSetup& setup) {
  GRef<GtkPageSetup> page(gtk_page_setup_new());
  if (setup.paperWidth > 0 && setup.paperHeight > 0) {
    GtkPaperSize* paper = gtk_paper_size_new_custom("custom", "custom", setup.paperWidth,
                                                    setup.paperHeight, GTK_UNIT_INCH);
    gtk_page_setup_set_paper_size(page.get(), paper);
    gtk_paper_size_free(paper);
  }
  gtk_page_setup_set_orientation(page.get(), setup.landscape ? GTK_PAGE_ORIENTATION_LANDSCAPE
                                                             : GTK_PAGE_ORIENTATION_PORTRAIT);
  // The page setup starts with the default paper's margins, which the default type keeps.
  if (setup.marginType == PdfMarginType::kDefault) return page;
  const bool custom = setup.marginType == PdfMarginType::kCustom;
  auto margin = [custom](double inches) { return custom ? std::max(inches, 0.0) : 0.0; };
  gtk_page_setup_set_top_margin(page.get(), margin(setup.marginTop), GTK_UNIT_INCH);
  gtk_page_setup_set_right_margin(page.get(), margin(setup.marginRight), GTK_UNIT_INCH);
  gtk_page_setup_set_bottom_margin(page.get(), margin(setup.marginBottom), GTK_UNIT_INCH);
  gtk_page_setup_set_left_margin(page.get(), margin(setup.marginLeft), GTK_UNIT_INCH);
  return page;
}

}  // namespace

bool Browser::PrintToPdf(const std::string& path, const PdfPageSetup& setup) {
  if (closed_ || path.empty()) return false;
  GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  if (!uri) return false;
  GRef<GtkPrintSettings> settings(gtk_print_settings_new());
  gtk_print_settings_set_printer(settings.get(), kPrintToFilePrinter);
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, kPdfOutputFormat);
  // The print settings' scale is in per cent.
  if (setup.scale > 0) gtk_print_settings_set_scale(settings.get(), setup.scale * 100);
  if (!setup.pageRanges.empty()) {
    // The print settings count pages from 0.
    std::vector<GtkPageRange> ranges;
    for (const auto& [first, last] : setup.pageRanges) ranges.push_back({first - 1, last - 1});
    gtk_print_settings_set_print_pages(settings.get(), GTK_PRINT_PAGES_RANGES);
    gtk_print_settings_set_page_ranges(settings.get(), ranges.data(), static_cast<int>(ranges.size()));
  }
  GRef<GtkPageSetup> page = PageSetupOf(setup);
  gtk_print_settings_set_orientation(settings.get(), gtk_page_setup_get_orientation(page.get()));
  const bool backgrounds = setup.printBackground;
  QueuePrint([this, settings, page, backgrounds] {
    webkit_settings_set_print_backgrounds(webkit_web_view_get_settings(view()), backgrounds);
    WebKitPrintOperation* operation = webkit_print_operation_new(view());
    webkit_print_operation_set_print_settings(operation, settings.get());
    webkit_print_operation_set_page_setup(operation, page.get());
    StartPrint(operation);
    webkit_print_operation_print(operation);
  });
  return true;
}

void Browser::RunPrintDialog(GtkWindow* parent) {
  if (closed_) return;
  GRef<GtkWindow> owner = GRef<GtkWindow>::Retain(parent);
  QueuePrint([this, owner] {
    webkit_settings_set_print_backgrounds(webkit_web_view_get_settings(view()), TRUE);
    WebKitPrintOperation* operation = webkit_print_operation_new(view());
    StartPrint(operation);
    // The dialog runs to its end here; a cancelled one prints nothing and never finishes.
    if (webkit_print_operation_run_dialog(operation, owner.get()) ==
        WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL) {
      g_object_unref(operation);
      PrintDone();
    }
  });
}

void Browser::QueuePrint(std::function<void()> start) {
  pendingPrints_.push_back(std::move(start));
  if (!printing_) PrintDone();
}

// Starts the next waiting print, if the view is still there; otherwise nothing is printing.
void Browser::PrintDone() {
  printing_ = false;
  if (closed_) pendingPrints_.clear();
  if (pendingPrints_.empty()) return;
  std::function<void()> start = std::move(pendingPrints_.front());
  pendingPrints_.pop_front();
  printing_ = true;
  start();
}

// The operation holds itself until the printing is done; then the next print of the view starts.
void Browser::StartPrint(WebKitPrintOperation* operation) {
  g_signal_connect_data(
      operation, "finished", G_CALLBACK(+[](WebKitPrintOperation* done, gpointer data) {
        GuardCallback("PrintFinished", [&] {
          std::shared_ptr<Browser> browser = static_cast<std::weak_ptr<Browser>*>(data)->lock();
          g_object_unref(done);
          if (browser) browser->PrintDone();
        });
      }),
      new std::weak_ptr<Browser>(weak_from_this()),
      [](gpointer data, GClosure*) { delete static_cast<std::weak_ptr<Browser>*>(data); },
      GConnectFlags(0));
}

void Browser::GoBack() {
  if (closed_ || !webkit_web_view_can_go_back(view())) return;
  addressPending_ = true;
  webkit_web_view_go_back(view());
}

void Browser::GoForward() {
  if (closed_ || !webkit_web_view_can_go_forward(view())) return;
  addressPending_ = true;
  webkit_web_view_go_forward(view());
}

bool Browser::CanGoBack() const { return !closed_ && webkit_web_view_can_go_back(view()); }

bool Browser::CanGoForward() const { return !closed_ && webkit_web_view_can_go_forward(view()); }

void Browser::StopLoad() {
  if (!closed_) webkit_web_view_stop_loading(view());
}

void Browser::ReloadIgnoreCache() {
  if (!closed_) webkit_web_view_reload_bypass_cache(view());
}

void Browser::Focus() {
  if (!closed_) gtk_widget_grab_focus(widget());
}

gboolean Browser::OnKeySignal(GtkWidget*, GdkEventKey* event, gpointer self) {
  return GuardCallback(
      "OnPreKeyEvent",
      [&]() -> gboolean {
        std::shared_ptr<Browser> browser = SharedFrom(self);
        if (browser->closed_ || !browser->handler_) return FALSE;
        KeyEvent key;
        key.keysym = gdk_keyval_to_lower(event->keyval);
        key.keyDown = event->type == GDK_KEY_PRESS;
        key.inEditable = webkit_editor_state_is_paste_available(
                             webkit_web_view_get_editor_state(browser->view())) != FALSE;
        return browser->handler_->OnPreKeyEvent(browser, key) ? TRUE : FALSE;
      },
      FALSE);
}

gboolean Browser::OnContextMenuSignal(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                      WebKitHitTestResult* hit, gpointer self) {
  GuardCallback("OnBeforeContextMenu", [&] {
    std::shared_ptr<Browser> browser = SharedFrom(self);
    if (browser->closed_ || !browser->handler_) return;
    browser->handler_->OnBeforeContextMenu(browser, menu,
                                           hit != nullptr ? webkit_hit_test_result_get_context(hit) : 0);
  });
  // The menu is shown, changed or not.
  return FALSE;
}

gboolean Browser::OnFocusInSignal(GtkWidget*, GdkEventFocus*, gpointer self) {
  GuardCallback("OnGotFocus", [&] {
    std::shared_ptr<Browser> browser = SharedFrom(self);
    if (!browser->closed_ && browser->handler_) browser->handler_->OnGotFocus(browser);
  });
  // The view's own focus handling goes on.
  return FALSE;
}

namespace {

// The find entry of one view, which it knows by its id: the view may go while the entry is
// still open.
WebKitFindController* FindControllerOf(gpointer browserId) {
  std::shared_ptr<Browser> browser = Browser::FromId(GPOINTER_TO_INT(browserId));
  if (!browser || browser->closed()) return nullptr;
  return webkit_web_view_get_find_controller(browser->view());
}

void OnFindTextChanged(GtkSearchEntry* entry, gpointer browserId) {
  GuardCallback("FindTextChanged", [&] {
    WebKitFindController* find = FindControllerOf(browserId);
    if (find == nullptr) return;
    const gchar* text = gtk_entry_get_text(GTK_ENTRY(entry));
    if (text == nullptr || *text == '\0') {
      webkit_find_controller_search_finish(find);
      return;
    }
    webkit_find_controller_search(
        find, text, WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND,
        G_MAXUINT);
  });
}

void OnFindNext(GtkEntry*, gpointer browserId) {
  GuardCallback("FindNext", [&] {
    if (WebKitFindController* find = FindControllerOf(browserId)) {
      webkit_find_controller_search_next(find);
    }
  });
}

void OnFindClosed(GtkPopover* popover, gpointer browserId) {
  GuardCallback("FindClosed", [&] {
    if (WebKitFindController* find = FindControllerOf(browserId)) {
      webkit_find_controller_search_finish(find);
    }
    gtk_widget_destroy(GTK_WIDGET(popover));
  });
}

}  // namespace

void Browser::StartFind() {
  if (closed_) return;
  gpointer browserId = GINT_TO_POINTER(id_);
  GtkWidget* popover = gtk_popover_new(widget());
  GtkWidget* entry = gtk_search_entry_new();
  gtk_container_add(GTK_CONTAINER(popover), entry);
  g_signal_connect(entry, "search-changed", G_CALLBACK(OnFindTextChanged), browserId);
  g_signal_connect(entry, "activate", G_CALLBACK(OnFindNext), browserId);
  g_signal_connect(popover, "closed", G_CALLBACK(OnFindClosed), browserId);
  gtk_widget_show_all(popover);
  gtk_widget_grab_focus(entry);
}

void Browser::OnCloseSignal(WebKitWebView*, gpointer self) {
  GuardCallback("DoClose", [&] {
    std::shared_ptr<Browser> browser = SharedFrom(self);
    if (browser->closed_) return;
    if (browser->handler_ && browser->handler_->DoClose(browser)) return;
    browser->Destroy();
  });
}

void Browser::OnDestroySignal(GtkWidget*, gpointer self) {
  GuardCallback("OnBeforeClose", [&] {
    std::shared_ptr<Browser> browser = SharedFrom(self);
    if (browser->closed_) return;
    browser->closed_ = true;
    browser->IgnoreHolds();
    // The view goes whatever the host made of it; it must leave the live list.
    GuardCallback("OnBeforeClose", [&] {
      if (browser->handler_) browser->handler_->OnBeforeClose(browser);
    });
    g_signal_handlers_disconnect_by_data(browser->view(), browser.get());
    LiveBrowsers().erase(browser->id_);
  });
}

gboolean Browser::OnUserMessage(WebKitWebView*, WebKitUserMessage* message, gpointer self) {
  if (g_strcmp0(webkit_user_message_get_name(message), kConsoleMessageName) == 0) {
    GuardCallback("OnConsoleMessage", [&] {
      SharedFrom(self)->HandleConsoleMessage(webkit_user_message_get_parameters(message));
    });
    return TRUE;
  }
  GuardCallback("ProcessMessageReceived", [&] {
    std::shared_ptr<Browser> browser = SharedFrom(self);
    std::optional<ObjectMessage> decoded = ObjectMessageFromParameters(
        webkit_user_message_get_name(message), webkit_user_message_get_parameters(message));
    if (decoded && browser->handler_) {
      // A user message reaches a view only from that view's own web process.
      browser->handler_->OnProcessMessageReceived(browser, *decoded, true);
    }
  });
  // Answers to waiting calls go through the reply store, never as the message's reply.
  return TRUE;
}

void Browser::HandleConsoleMessage(GVariant* parameters) {
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(kConsoleMessageParameterType))) {
    return;
  }
  gint32 level = 0;
  const gchar* text = nullptr;
  const gchar* source = nullptr;
  guint32 line = 0;
  g_variant_get(parameters, "(i&s&su)", &level, &text, &source, &line);
  if (handler_) {
    handler_->OnConsoleMessage(shared_from_this(), static_cast<int>(level),
                               Text(text), Text(source), static_cast<int>(line));
  }
}

void Browser::OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  GuardCallback("OnLoadEnd", [&] {
    std::shared_ptr<Browser> browser = SharedFrom(self);
    if (event == WEBKIT_LOAD_STARTED) {
      // The engine's own error page for a failed load is no load of the page's: it ends as
      // the failure it shows.
      browser->loadFailed_ = browser->errorPagePending_;
      browser->errorPageLoading_ = browser->errorPagePending_;
      browser->errorPagePending_ = false;
    }
    if (event == WEBKIT_LOAD_STARTED) {
      browser->loadCommitted_ = false;
      browser->addressPending_ = true;
      ++browser->loadsStarted_;
      browser->loadStartedAt_ = Text(webkit_web_view_get_uri(view));
      // A newer load of the view: the decisions still held for earlier ones are void.
      browser->IgnoreHolds();
    }
    if (event == WEBKIT_LOAD_COMMITTED && !browser->errorPageLoading_ && browser->handler_ &&
        BlockedInPlace(browser->loadStartedAt_, Text(webkit_web_view_get_uri(view)))) {
      // The engine refuses a port it keeps closed (X11's, mail's, ...) without a request or a
      // failure: it shows an empty page instead. That is the failed load it really is.
      const GErrorHolder refused(g_error_new_literal(
          WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT, ""));
      const LoadError mapped = MapLoadError(refused.get());
      browser->loadFailed_ = true;
      browser->Emit({BrowserEventKind::kLoadError,
                     FailedLoad{mapped, browser->loadStartedAt_, browser->Url()}});
      browser->handler_->HideErrorPage(browser, mapped, browser->loadStartedAt_);
    }
    if (event == WEBKIT_LOAD_COMMITTED) {
      browser->retriedUrl_.clear();
      browser->loadCommitted_ = true;
      // The engine's error page shows a failure; the document before it is still the one
      // whose page the user saw last.
      if (!browser->errorPageLoading_) browser->documentUrl_ = Text(webkit_web_view_get_uri(view));
      browser->addressPending_ = false;
    }
    if (event == WEBKIT_LOAD_FINISHED) browser->addressPending_ = false;
    if (event == WEBKIT_LOAD_FINISHED && !browser->retryUrl_.empty()) {
      std::string url;
      url.swap(browser->retryUrl_);
      // Made again for whoever started it.
      browser->AskLoad(url, browser->loadStarter_);
      return;
    }
    // The page's URL is known once the load is committed (redirects are behind it).
    if (event == WEBKIT_LOAD_COMMITTED && browser->handler_) {
      // The address of the new document is told here, also to listeners added after the
      // load was asked for (the view's own notice of it came before they were there).
      browser->TellAddress();
      browser->Emit({BrowserEventKind::kLoadStart, Text(webkit_web_view_get_uri(view))});
    }
    if (event != WEBKIT_LOAD_FINISHED) return;
    if (browser->errorPageLoading_) {
      browser->errorPageLoading_ = false;
      if (!browser->deferredUrl_.empty()) {
        struct Deferred {
          std::weak_ptr<Browser> browser;
          std::string url;
          LoadStarter starter;
        };
        auto* deferred = new Deferred{browser, std::exchange(browser->deferredUrl_, std::string()),
                                      std::exchange(browser->deferredStarter_, LoadStarter())};
        g_idle_add_full(
            G_PRIORITY_DEFAULT_IDLE,
            [](gpointer data) -> gboolean {
              auto* waiting = static_cast<Deferred*>(data);
              GuardCallback("LoadUrl", [&] {
                if (std::shared_ptr<Browser> browser = waiting->browser.lock()) {
                  browser->LoadUrl(waiting->url, waiting->starter);
                }
              });
              return G_SOURCE_REMOVE;
            },
            deferred, [](gpointer data) { delete static_cast<Deferred*>(data); });
      }
    }
    if (!browser->handler_) return;
    if (!browser->loadFailed_) {
      int status = 0;
      // A committed load ends under its own URL: a load asked for meanwhile has already made the
      // view's address its own, before its navigation is even decided. A load held before its
      // commit (a certificate decision) ends on the page the view still shows.
      std::string url = Text(webkit_web_view_get_uri(view));
      if (WebKitWebResource* resource = webkit_web_view_get_main_resource(view)) {
        if (WebKitURIResponse* response = webkit_web_resource_get_response(resource)) {
          status = static_cast<int>(webkit_uri_response_get_status_code(response));
        }
        const char* loaded = webkit_web_resource_get_uri(resource);
        if (browser->loadCommitted_ && loaded && *loaded) url = loaded;
      }
      browser->Emit({BrowserEventKind::kLoadComplete, LoadEnd{url, status}});
    }
    browser->handler_->OnLoadEnd(browser, browser->loadFailed_);
  });
}

// How often an HTTPS load that the network layer cancelled by itself is made again.
constexpr int kCancelledLoadRetries = 3;

gboolean Browser::OnLoadFailed(WebKitWebView*, WebKitLoadEvent event, gchar* uri, GError* error,
                               gpointer self) {
  bool takenOver = false;
  GuardCallback("OnLoadError", [&] {
    std::shared_ptr<Browser> browser = SharedFrom(self);
    // With process swap off the engine refuses a server's redirect from HTTP(S) to any other
    // scheme, failing the load at the redirect's target; the host may load that target itself,
    // as it sees fit for whoever started the load.
    if (event == WEBKIT_LOAD_STARTED && browser->handler_ &&
        RedirectedAwayFromHttp(browser->loadStartUrl_, Text(uri)) &&
        browser->handler_->OnRedirectRefused(browser, Text(uri), browser->loadStarter_)) {
      takenOver = true;
      return;
    }
    // The network layer at times (about one in five, more on a busy machine) ends an HTTPS
    // request whose certificate it refused as cancelled, though nobody cancelled it, where it
    // should fail with the certificate's error (and raise it). Such a load is made again,
    // unseen by the host (no error, no error page, no end), a few times at most.
    if (event == WEBKIT_LOAD_STARTED && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) &&
        g_str_has_prefix(Text(uri).c_str(), "https://")) {
      if (browser->retriedUrl_ != Text(uri)) browser->retries_ = 0;
      if (browser->retries_ < kCancelledLoadRetries) {
        ++browser->retries_;
        browser->retryUrl_ = browser->retriedUrl_ = Text(uri);
        takenOver = true;
        return;
      }
    }
    browser->retriedUrl_.clear();
    browser->loadFailed_ = true;
    browser->addressPending_ = false;
    // A load that failed before it was committed is followed by the engine's error page,
    // except when it was cancelled or turned into a download.
    const bool quiet =
        g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, WEBKIT_POLICY_ERROR,
                        WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
    browser->errorPagePending_ = event == WEBKIT_LOAD_STARTED && !quiet;
    if (!browser->handler_) return;
    const LoadError mapped = MapLoadError(error);
    browser->Emit({BrowserEventKind::kLoadError, FailedLoad{mapped, Text(uri), browser->Url()}});
    if (browser->errorPagePending_ && browser->handler_->HideErrorPage(browser, mapped, Text(uri))) {
      browser->errorPagePending_ = false;
      takenOver = true;
    }
  });
  // A load taken over shows no error page.
  return takenOver ? TRUE : FALSE;
}

void Browser::OnTitleNotify(GObject* view, GParamSpec*, gpointer self) {
  GuardCallback("OnTitleChange", [&] {
    std::shared_ptr<Browser> browser = SharedFrom(self);
    browser->Emit(
        {BrowserEventKind::kTitleChange, Text(webkit_web_view_get_title(WEBKIT_WEB_VIEW(view)))});
  });
}

void Browser::OnUriNotify(GObject* view, GParamSpec*, gpointer self) {
  GuardCallback("OnAddressChange", [&] {
    std::shared_ptr<Browser> browser = SharedFrom(self);
    // A view that loads nothing changed its address within its document; a held mark of a
    // load is stale then (a load stopped before it started).
    if (!webkit_web_view_is_loading(WEBKIT_WEB_VIEW(view))) {
      browser->addressPending_ = false;
      browser->TellAddress();
      return;
    }
    // The address of a load not committed yet: its commit tells the page's.
    if (browser->addressPending_) return;
    // Either a load the page started (its start follows at once, within this same dispatch)
    // or the loading document changed its own address: which one shows once the dispatch
    // is over.
    const unsigned started = browser->loadsStarted_;
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* later = static_cast<std::pair<std::weak_ptr<Browser>, unsigned>*>(data);
          GuardCallback("OnAddressChange", [&] {
            std::shared_ptr<Browser> waiting = later->first.lock();
            if (waiting && !waiting->closed_ && !waiting->addressPending_ &&
                waiting->loadsStarted_ == later->second) {
              waiting->TellAddress();
            }
          });
          return G_SOURCE_REMOVE;
        },
        new std::pair<std::weak_ptr<Browser>, unsigned>(browser, started),
        [](gpointer data) { delete static_cast<std::pair<std::weak_ptr<Browser>, unsigned>*>(data); });
  });
}

// A load that ends without a commit of its own (one within the document, one that failed or
// was stopped) leaves the view where it is: whatever address it has then is the page's.
void Browser::OnLoadingNotify(GObject* view, GParamSpec*, gpointer self) {
  GuardCallback("OnAddressChange", [&] {
    std::shared_ptr<Browser> browser = SharedFrom(self);
    if (webkit_web_view_is_loading(WEBKIT_WEB_VIEW(view))) return;
    browser->addressPending_ = false;
    browser->TellAddress();
  });
}

bool Browser::Emit(BrowserEvent event) {
  if (!handler_) return false;
  handler_->OnEvent(shared_from_this(), event);
  return event.taken;
}

void Browser::TellAddress() {
  if (!handler_ || closed_) return;
  std::string address = Text(webkit_web_view_get_uri(view()));
  if (address == toldAddress_) return;
  toldAddress_ = address;
  Emit({BrowserEventKind::kAddressChange, address});
}

void Browser::OnFaviconNotify(GObject* view, GParamSpec*, gpointer self) {
  GuardCallback("OnFaviconURLChange", [&] {
    std::shared_ptr<Browser> browser = SharedFrom(self);
    if (!browser->handler_) return;
    WebKitWebView* webView = WEBKIT_WEB_VIEW(view);
    std::vector<std::string> urls;
    WebKitFaviconDatabase* database =
        webkit_web_context_get_favicon_database(webkit_web_view_get_context(webView));
    const char* page = webkit_web_view_get_uri(webView);
    if (database != nullptr && page != nullptr &&
        webkit_web_view_get_favicon(webView) != nullptr) {
      GCharPtr icon(webkit_favicon_database_get_favicon_uri(database, page));
      if (icon) urls.emplace_back(icon.get());
    }
    browser->Emit({BrowserEventKind::kFaviconUrlChange, urls});
  });
}

void Browser::OnMouseTarget(WebKitWebView*, WebKitHitTestResult* hit, guint, gpointer self) {
  GuardCallback("OnStatusMessage", [&] {
    std::shared_ptr<Browser> browser = SharedFrom(self);
    std::string text = webkit_hit_test_result_context_is_link(hit)
                           ? Text(webkit_hit_test_result_get_link_uri(hit))
                           : std::string();
    // The pointer moving over the same link (or over no link) is no new status.
    if (text == browser->statusText_) return;
    browser->statusText_ = text;
    browser->Emit({BrowserEventKind::kStatusMessage, text});
  });
}

bool Browser::OfferHold(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        const std::string& url,
                        const std::function<bool(const std::shared_ptr<PolicyHold>&)>& ask) {
  std::shared_ptr<PolicyHold> hold(new PolicyHold(view(), decision, type, url));
  if (!ask(hold)) {
    // Let go undecided: the engine goes on as it would without the host.
    hold->state_ = PolicyHold::State::kUsed;
    return false;
  }
  std::erase_if(holds_, [](const std::weak_ptr<PolicyHold>& held) {
    std::shared_ptr<PolicyHold> kept = held.lock();
    return !kept || !kept->pending();
  });
  holds_.push_back(hold);
  return true;
}

void Browser::IgnoreHolds() {
  std::vector<std::weak_ptr<PolicyHold>> holds;
  holds.swap(holds_);
  for (const std::weak_ptr<PolicyHold>& held : holds) {
    if (std::shared_ptr<PolicyHold> kept = held.lock()) kept->Ignore();
  }
}

gboolean Browser::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    bool held = false;
    GuardCallback("HoldResponse", [&] {
      std::shared_ptr<Browser> browser = SharedFrom(self);
      auto* responseDecision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (!browser->handler_ ||
          !webkit_response_policy_decision_is_main_frame_main_resource(responseDecision)) {
        return;
      }
      const ResponseInfo response = ResponseOf(responseDecision);
      held = browser->OfferHold(decision, type, response.url, [&](const auto& hold) {
        return browser->handler_->HoldResponse(browser, response, hold);
      });
    });
    return held ? TRUE : FALSE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  bool cancel = false;
  bool held = false;
  GuardCallback("OnBeforeBrowse", [&] {
    std::shared_ptr<Browser> browser = SharedFrom(self);
    if (!browser->handler_) return;
    auto* navigationDecision = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(navigationDecision);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      G_GNUC_BEGIN_IGNORE_DEPRECATIONS
      const char* frameName = webkit_navigation_policy_decision_get_frame_name(navigationDecision);
      G_GNUC_END_IGNORE_DEPRECATIONS
      PopupRequest request = PopupOf(action, frameName, kDispositionNewForegroundTab);
      request.starter = LoadStarter::Document(browser->documentUrl_);
      cancel = browser->Emit({BrowserEventKind::kOpenUrlFromTab, request});
      return;
    }
    const NavigationRequest navigation = NavigationOf(action);
    // A redirect goes on for whoever started the navigation it redirects.
    std::optional<LoadStarter> starter;
    if (!navigation.redirect) starter = browser->StarterOf(navigation);
    held = browser->OfferHold(decision, type, navigation.url, [&](const auto& hold) {
      hold->starter_ = starter;
      return browser->handler_->HoldNavigation(browser, navigation, hold);
    });
    if (held) return;
    cancel = browser->Emit({BrowserEventKind::kBeforeBrowse, navigation});
    if (!cancel && starter) {
      browser->loadStartUrl_ = navigation.url;
      browser->loadStarter_ = *starter;
    }
  });
  if (held) return TRUE;
  if (!cancel) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

GtkWidget* Browser::OnCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer self) {
  GtkWidget* made = nullptr;
  GuardCallback("OnBeforePopup", [&] {
    std::shared_ptr<Browser> opener = SharedFrom(self);
    // Without a host to tell, no popup is made.
    if (opener->closed_ || !opener->handler_) return;
    // A script's window.open comes without a user's click: a popup; a link opens a tab.
    const int disposition = webkit_navigation_action_is_user_gesture(action)
                                ? kDispositionNewForegroundTab
                                : kDispositionNewPopup;
    PopupRequest request = PopupOf(action, nullptr, disposition);
    request.starter = LoadStarter::Document(opener->documentUrl_);
    opener->handler_->FillPopupFeatures(opener, request);
    if (opener->Emit({BrowserEventKind::kBeforePopup, request})) return;
    // Related to the opener's view: the same web process, context, settings and content
    // manager, so that the opener's window.open returns the popup's window.
    std::shared_ptr<Browser> popup = MakeLive(
        GRef<WebKitWebView>::Sink(WEBKIT_WEB_VIEW(webkit_web_view_new_with_related_view(view))),
        opener->handler_);
    popup->popup_ = true;
    popup->popupRequest_ = request;
    // The popup's first load is its opener's: the engine gives it the opener's document.
    popup->documentUrl_ = opener->documentUrl_;
    GuardCallback("OnPopupCreated",
                  [&] { opener->handler_->OnPopupCreated(opener, popup, request); });
    // The host may have let the popup go already; the page then gets none.
    if (!popup->closed_) made = popup->widget();
  });
  return made;
}

void Browser::OnReadyToShow(WebKitWebView*, gpointer self) {
  GuardCallback("ShowPopup", [&] {
    std::shared_ptr<Browser> browser = SharedFrom(self);
    // Only the request's geometry counts: the engine's window properties give a popup the
    // opener's window rectangle wherever its features name nothing.
    if (browser->popup_) browser->ShowInOwnWindow(browser->popupRequest_);
  });
}

gboolean Browser::OnTlsErrors(WebKitWebView*, gchar* uri, GTlsCertificate* certificate,
                              GTlsCertificateFlags errors, gpointer self) {
  bool pending = false;
  GuardCallback("OnCertificateError", [&] {
    std::shared_ptr<Browser> browser = SharedFrom(self);
    if (!browser->handler_) return;
    CertificateError error = CertificateErrorOf(uri, certificate, errors);
    auto decision = std::make_shared<EngineCertificateDecision>(browser, certificate, error.host);
    pending = browser->Emit({BrowserEventKind::kCertificateError, error, nullptr, decision});
    if (!pending) decision->Refuse();
  });
  // A held decision keeps the engine from loading its error page, which would race with the
  // load an allowing answer starts; a refused request fails as the engine fails it.
  return pending ? TRUE : FALSE;
}

void Browser::OnResourceLoadStarted(WebKitWebView*, WebKitWebResource* resource,
                                    WebKitURIRequest*, gpointer self) {
  GuardCallback("OnResourceLoadComplete", [&] {
    auto* watched = new WatchedResource{SharedFrom(self), kResourceLoadSuccess};
    g_signal_connect(resource, "failed", G_CALLBACK(+[](WebKitWebResource*, GError* error,
                                                       gpointer data) {
      static_cast<WatchedResource*>(data)->status =
          g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)
              ? kResourceLoadCanceled
              : kResourceLoadFailed;
    }), watched);
    // The engine follows a failure with the end of the load as well.
    g_signal_connect_data(
        resource, "finished", G_CALLBACK(+[](WebKitWebResource* done, gpointer data) {
          GuardCallback("OnResourceLoadComplete", [&] {
            auto* watched = static_cast<WatchedResource*>(data);
            std::shared_ptr<Browser> browser = watched->browser.lock();
            if (!browser || browser->closed_ || !browser->handler_) return;
            ResourceLoad load;
            load.url = Text(webkit_web_resource_get_uri(done));
            load.status = watched->status;
            if (WebKitURIResponse* response = webkit_web_resource_get_response(done)) {
              load.httpStatusCode = static_cast<int>(webkit_uri_response_get_status_code(response));
              load.contentLength =
                  static_cast<std::int64_t>(webkit_uri_response_get_content_length(response));
            }
            browser->Emit({BrowserEventKind::kResourceLoadComplete, load});
          });
        }),
        watched, [](gpointer data, GClosure*) { delete static_cast<WatchedResource*>(data); },
        GConnectFlags(0));
  });
}

void Browser::OnWebProcessTerminatedSignal(WebKitWebView*,
                                           WebKitWebProcessTerminationReason reason,
                                           gpointer self) {
  GuardCallback("OnWebProcessTerminated", [&] {
    std::shared_ptr<Browser> browser = SharedFrom(self);
    if (browser->closed_ || !browser->handler_) return;
    const WebProcessEnd end = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                                  ? WebProcessEnd::kOutOfMemory
                              : reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API
                                  ? WebProcessEnd::kEndedByHost
                                  : WebProcessEnd::kCrashed;
    browser->handler_->OnWebProcessTerminated(browser, end);
  });
}

gboolean Browser::OnAuthenticate(WebKitWebView*, WebKitAuthenticationRequest* request,
                                 gpointer self) {
  auto callback = std::make_shared<EngineAuthCallback>(request);
  GuardCallback("GetAuthCredentials", [&] {
    std::shared_ptr<Browser> browser = SharedFrom(self);
    AuthChallenge challenge;
    challenge.isProxy = webkit_authentication_request_is_for_proxy(request);
    challenge.isRetry = webkit_authentication_request_is_retry(request);
    challenge.host = Text(webkit_authentication_request_get_host(request));
    challenge.port = static_cast<int>(webkit_authentication_request_get_port(request));
    challenge.realm = Text(webkit_authentication_request_get_realm(request));
    challenge.scheme = AuthSchemeName(webkit_authentication_request_get_scheme(request));
    if (WebKitSecurityOrigin* origin = webkit_authentication_request_get_security_origin(request)) {
      challenge.originUrl = TakeGChar(webkit_security_origin_to_string(origin));
      webkit_security_origin_unref(origin);
    }
    if (!browser->handler_ || !browser->handler_->GetAuthCredentials(browser, challenge, callback)) {
      callback->Cancel();
    }
  });
  // Never the engine's own credentials dialog: an unanswered challenge is refused.
  return TRUE;
}

}  // namespace duvo3
