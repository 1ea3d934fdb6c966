// The downloads of the host's views: each is offered to the browser's handler, which decides
// where it goes, and followed until it ends.
#include <fcntl.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <optional>
#include <string>

#include "engine/browser.h"
#include "engine/browser_parts.h"
#include "lib/base/callback_guard.h"
#include "lib/base/files.h"
#include "lib/base/logs.h"
#include "lib/base/staged_files.h"
#include "lib/script/gchar_ptr.h"

namespace duvo3 {

namespace {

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
    // A download saved through the dialog is the user's chosen file, wherever it is written.
    info.fullPath = chosen_.empty() ? PathFromUri(webkit_download_get_destination(download)) : chosen_;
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

  // A download that did not finish leaves nothing of itself: the file it made (or the user let
  // it replace) is removed, and nothing else.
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
              (*held)->SaveChosen(file.get());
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

  // The chooser asked before the user picked a file that is there, so the download may replace
  // it, but only once it has all of it: it goes to a free hidden name beside the chosen file
  // (the engine deletes what it wrote when a download fails) and takes the chosen name when it
  // finished whole. A download that fails or is cancelled leaves the folder as it was.
  void SaveChosen(const std::string& path) {
    if (ended_ || canceled_) return;
    const std::string disk = PathFromUri(FileUriFromPath(path).c_str());
    GCharPtr folder(g_path_get_dirname(disk.c_str()));
    std::string temp;
    // Until then it is readable by nobody but the user; it takes its real mode with its name.
    const int fd = disk.empty() ? -1 : CreateTempFileIn(folder.get(), temp);
    if (fd < 0) {
      WriteHostLog("[Download Error]: cannot make a file beside \"" + path + "\": " + g_strerror(errno),
                   true);
      Cancel();
      return;
    }
    close(fd);
    chosen_ = disk;
    ownFile_ = temp;
    webkit_download_set_allow_overwrite(download_.get(), TRUE);
    SetDestination(temp);
  }

  // The whole download takes the chosen name, with the mode of the file it replaces (a new
  // file's usual mode where none stood there). False, logged, when it cannot.
  bool TakeChosenName() {
    const int fd = OpenRegularFile(ownFile_, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    bool taken = fd >= 0 && fchmod(fd, ModeForReplacing(chosen_)) == 0;
    if (fd >= 0) close(fd);
    taken = taken && RenameDurably(ownFile_, chosen_);
    if (!taken) {
      WriteHostLog("[Download Error]: cannot save \"" + chosen_ + "\": " + g_strerror(errno), true);
      return false;
    }
    ownFile_.clear();
    return true;
  }

  // A download saved without the dialog takes the mode the user's other new files get: the
  // network process that wrote it may make its files for this user alone (a data folder that
  // others may look into), which is no concern of a file the user asked for. The file is whole
  // all the same when its mode cannot be given: that is logged.
  void TakeUserMode() {
    const std::string path = PathFromUri(webkit_download_get_destination(download_.get()));
    if (path.empty()) return;
    const int fd = OpenRegularFile(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || fchmod(fd, NewFileMode()) != 0) {
      WriteHostLog("[Download Error]: cannot give \"" + path + "\" the mode of new files: " +
                       g_strerror(errno),
                   true);
    }
    if (fd >= 0) close(fd);
  }

  // The engine reports a download whose connection ended before the length its answer announced
  // as finished. A body in a content coding is counted decoded, so only a plain one is judged.
  bool EndedShort() const {
    WebKitURIResponse* response = webkit_download_get_response(download_.get());
    if (response == nullptr) return false;
    const guint64 announced = webkit_uri_response_get_content_length(response);
    const std::string coding =
        HeaderValue(webkit_uri_response_get_http_headers(response), "Content-Encoding");
    return announced > 0 && (coding.empty() || g_ascii_strcasecmp(coding.c_str(), "identity") == 0) &&
           webkit_download_get_received_data_length(download_.get()) < announced;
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
      if (!self->failed_ && !self->canceled_ && self->EndedShort()) {
        self->failed_ = true;
        const DownloadItemInfo info = self->Info();
        WriteHostLog("[Download Error]: " + info.url + " -> \"" + info.fullPath + "\": the connection ended after " +
                         std::to_string(info.receivedBytes) + " of " + std::to_string(info.totalBytes) + " bytes",
                     true);
        self->RemoveOwnFile();
      }
      if (!self->failed_ && !self->canceled_ && !self->chosen_.empty() && !self->TakeChosenName()) {
        self->failed_ = true;
        self->RemoveOwnFile();
      }
      if (!self->failed_ && !self->canceled_ && self->chosen_.empty()) self->TakeUserMode();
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
  // The file this download made for itself (SaveBeside, or beside the file chosen in the save
  // dialog), removed should it fail.
  std::string ownFile_;
  // The file chosen in the save dialog, which the download replaces once it is whole.
  std::string chosen_;
  bool decided_ = false;
  bool canceled_ = false;
  bool failed_ = false;
  bool finished_ = false;
  bool ended_ = false;
};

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

}  // namespace

std::string UserDownloadFolder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return folder != nullptr ? folder : g_get_home_dir();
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

}  // namespace duvo3
