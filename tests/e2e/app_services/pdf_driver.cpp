// Saves a page as PDF the way the host does: a cancelled dialog writes nothing, a chosen path
// gets the page printed into it.
// Usage: pdf_driver FOLDER            the dialog's answers given directly: writes FOLDER/page.pdf
//        pdf_driver FOLDER dialog PATH opens the save dialog (the test answers it) and waits
//                                     for PATH
//        pdf_driver FOLDER full-disk  prints FOLDER/page.pdf with a header and footer where no
//                                     file may grow past 2 kB, as on a full disk, and waits
//                                     for the print to end
// Exits 0 once the file is complete (for full-disk: once the print ended), 1 when it did not
// come within the time.
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "engine/browser.h"
#include "engine/web_context.h"
#include "host/browser/pdf_saver.h"
#include "lib/base/staged_files.h"

namespace {

class QuietHandler : public duvo3::BrowserHandler {
 public:
  void OnAfterCreated(const std::shared_ptr<duvo3::Browser>&) override {}
  bool DoClose(const std::shared_ptr<duvo3::Browser>&) override { return false; }
  void OnBeforeClose(const std::shared_ptr<duvo3::Browser>&) override {}
  void OnProcessMessageReceived(const std::shared_ptr<duvo3::Browser>&, const duvo3::ObjectMessage&,
                                bool) override {}
  void OnLoadEnd(const std::shared_ptr<duvo3::Browser>& browser, bool) override {
    if (printed_) return;
    printed_ = true;
    if (fullDisk) {
      // With a header and footer: the printed pages are drawn again into the file asked for.
      duvo3::PdfPageSetup setup;
      setup.displayHeaderFooter = true;
      browser->PrintToPdf(target, setup);
      return;
    }
    auto saver = std::make_shared<duvo3::PdfSaveCallback>(browser);
    if (useDialog) {
      saver->SaveAsPdf();
      return;
    }
    saver->OnFileDialogDismissed({});  // cancelled: nothing is written
    saver->OnFileDialogDismissed({target});
  }
  std::string target;
  bool useDialog = false;
  bool fullDisk = false;

 private:
  bool printed_ = false;
};

// The files the print made under temporary names, and whether any is still there.
std::vector<std::string> temp_files;
std::mutex temp_files_mutex;
void NoteTempFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(temp_files_mutex);
  temp_files.push_back(path);
}
bool PrintEnded() {
  std::lock_guard<std::mutex> lock(temp_files_mutex);
  struct stat info {};
  return !temp_files.empty() &&
         std::none_of(temp_files.begin(), temp_files.end(),
                      [&](const std::string& path) { return lstat(path.c_str(), &info) == 0; });
}

bool Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && info.st_size > 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  setenv("GDK_BACKEND", "x11", 1);
  if (!gtk_init_check(nullptr, nullptr)) return 1;
  const std::string folder = argv[1];
  const bool fullDisk = argc >= 3 && std::string(argv[2]) == "full-disk";
  if (fullDisk) {
    // The web process is started from here and keeps both: a write past the limit fails
    // (EFBIG) instead of ending the process.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit cap{2048, 2048};
    if (setrlimit(RLIMIT_FSIZE, &cap) != 0) return 1;
    duvo3::WatchTempFiles(NoteTempFile);
  }
  duvo3::WebContextOptions options;
  options.dataFolder = folder + "/data";
  options.extensionsFolder = folder + "/no-extensions";
  if (!duvo3::WebContext::Initialize(options)) return 1;

  auto handler = std::make_shared<QuietHandler>();
  handler->target = folder + "/page.pdf";
  handler->fullDisk = fullDisk;
  if (argc >= 4 && std::string(argv[2]) == "dialog") {
    handler->useDialog = true;
    handler->target = argv[3];
  }
  auto browser = duvo3::Browser::Create(duvo3::BrowserOptions{}, handler);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "duvo3-pdf-page");
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  gtk_container_add(GTK_CONTAINER(window), browser->widget());
  gtk_widget_show_all(window);
  webkit_web_view_load_html(browser->view(),
                            "<html><body style=\"background:#ff0000\"><h1>Saved page</h1>"
                            "<p>Printed to a file.</p></body></html>",
                            "about:blank");

  int result = 1;
  // A dialog waits for its answer, which a busy machine may take a while to type.
  const gint64 deadline = g_get_monotonic_time() + (handler->useDialog ? 60 : 30) * G_USEC_PER_SEC;
  gint64 stableSince = 0;
  off_t lastSize = -1;
  while (g_get_monotonic_time() < deadline) {
    g_main_context_iteration(nullptr, FALSE);
    if (fullDisk) {
      if (PrintEnded()) {
        result = 0;
        break;
      }
      g_usleep(5000);
      continue;
    }
    struct stat info {};
    if (stat(handler->target.c_str(), &info) == 0 && info.st_size > 0) {
      // The file is written in pieces: done once its size holds still.
      if (info.st_size != lastSize) {
        lastSize = info.st_size;
        stableSince = g_get_monotonic_time();
      } else if (g_get_monotonic_time() - stableSince > G_USEC_PER_SEC / 2) {
        result = 0;
        break;
      }
    }
    g_usleep(5000);
  }
  std::printf("%s\n", Exists(handler->target) ? "written" : "missing");
  std::fflush(stdout);
  _exit(result);
}
