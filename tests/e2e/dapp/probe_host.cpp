// A browser process for the probe extension: records the application as the host's start-up
// does (from the application's manifest), shows the application's start page in one view and
// ends once the page has reported, or after 30 seconds.
// Usage: duvo3_e2e_dapp_host EXTENSION_FOLDER APP_FOLDER REPORT_FILE
#include <gtk/gtk.h>
#include <json/json.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

#include "host/common/app_registry.h"
#include "host/common/shared_state.h"
#include "host/common/app_settings.h"
#include "lib/base/files.h"
#include "lib/base/text.h"

namespace {

using namespace duvo3;

std::string g_report;

gboolean CheckReport(gpointer) {
  if (ReadFileText(g_report).find("DAPP-CHECKS") != std::string::npos) {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

gboolean GiveUp(gpointer) {
  std::fprintf(stderr, "the page did not report in time\n");
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

Json::Value AppRecord(const std::string& folder, const Json::Value& manifest) {
  Json::Value record(Json::objectValue);
  record["name"] = manifest["name"].asString();
  record["type"] = 0;
  record["version"] = manifest["version"].asString();
  record["description"] = manifest["description"].asString();
  record["manifest_version"] = manifest["manifest_version"].asInt();
  record["path"] = folder + "/";
  record["id"] = manifest["id"].asString();
  // The real host records the start page normalised to the app scheme.
  record["url"] = "duvo-app://" + manifest["id"].asString() + "/" + manifest["index"].asString();
  record["isDevMode"] = true;
  record["isDetectIeFileDownload"] = false;
  record["proxy_server"] = "";
  record["cache_path"] = folder + "/cache";
  record["defaultDownloadPath"] = folder + "/downloads";
  record["showDownloadDlg"] = false;
  record["silentDownload"] = false;
  return record;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s EXTENSION_FOLDER APP_FOLDER REPORT_FILE\n", argv[0]);
    return 2;
  }
  gtk_init(&argc, &argv);
  const std::string folder = argv[2];
  g_report = argv[3];
  const Json::Value manifest = ParseJsonText(ReadFileText(folder + "/manifest.json"));
  ProcessSettings().app_id = manifest["id"].asString() + "-" + std::to_string(getpid());
  ProcessSettings().app_name = manifest["name"].asString();
  if (!RegistryPut(kRegistryKindApp, AppRecord(folder, manifest))) {
    std::fprintf(stderr, "the application record could not be stored\n");
    return 1;
  }

  WebKitWebContext* web = webkit_web_context_new();
  webkit_web_context_set_web_extensions_directory(web, argv[1]);
  webkit_web_context_set_web_extensions_initialization_user_data(
      web, g_variant_new("(ss)", ProcessSettings().app_id.c_str(), g_report.c_str()));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* view = webkit_web_view_new_with_context(web);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  g_autofree char* uri = g_filename_to_uri((folder + "/" + manifest["index"].asString()).c_str(), nullptr, nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);

  g_timeout_add(100, CheckReport, nullptr);
  // Generous: the page loads in a web process of its own, which starts slowly on a busy machine.
  g_timeout_add_seconds(120, GiveUp, nullptr);
  gtk_main();

  gtk_widget_destroy(window);
  g_object_unref(web);
  CloseAppRegistry();
  CloseReplyStore();
  return 0;
}
