// Runs tests/services/support/transfer_server.py for one test: starts it, learns its port and
// ends it with the test. Also a plain libcurl GET for the server's own /log and /reset.
#pragma once

#include <curl/curl.h>
#include <glib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace duvo3::testing {

class TransferServer {
 public:
  // With a certificate and key the server speaks HTTPS.
  explicit TransferServer(const std::string& certificate = "", const std::string& key = "") {
    std::vector<std::string> args = {"python3", DUVO3_TRANSFER_SERVER};
    if (!certificate.empty()) args.insert(args.end(), {"--tls", certificate, key});
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int out = -1;
    GError* error = nullptr;
    if (!g_spawn_async_with_pipes(nullptr, argv.data(), nullptr,
                                  static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
                                  nullptr, nullptr, &pid_, &stdin_, &out, nullptr, &error)) {
      std::string text = error != nullptr ? error->message : "spawn failed";
      g_clear_error(&error);
      throw std::runtime_error(text);
    }
    FILE* stream = fdopen(out, "r");
    char line[32] = {};
    if (stream == nullptr || fgets(line, sizeof line, stream) == nullptr) {
      if (stream != nullptr) fclose(stream);
      Stop();
      throw std::runtime_error("the transfer server printed no port");
    }
    fclose(stream);
    port_ = std::stoi(line);
  }
  ~TransferServer() { Stop(); }
  TransferServer(const TransferServer&) = delete;
  TransferServer& operator=(const TransferServer&) = delete;

  int port() const { return port_; }
  std::string Url(const std::string& pathAndQuery, const char* scheme = "http") const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + pathAndQuery;
  }

  // The body of a plain GET on the server (no TLS checks: only for its /log and /reset).
  std::string Fetch(const std::string& pathAndQuery, const char* scheme = "http") const {
    std::string body;
    CURL* handle = curl_easy_init();
    std::string url = Url(pathAndQuery, scheme);
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION,
                     +[](char* data, size_t size, size_t count, void* target) -> size_t {
                       static_cast<std::string*>(target)->append(data, size * count);
                       return size * count;
                     });
    curl_easy_perform(handle);
    curl_easy_cleanup(handle);
    return body;
  }

 private:
  void Stop() {
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      g_spawn_close_pid(pid_);
    }
    pid_ = 0;
  }

  GPid pid_ = 0;
  int stdin_ = -1;
  int port_ = 0;
};

// A self-signed certificate for 127.0.0.1 made with the openssl tool into `folder`; returns
// false when the tool is missing or fails.
inline bool MakeSelfSignedCertificate(const std::string& folder) {
  std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1"
                        " -addext subjectAltName=IP:127.0.0.1 -keyout '" + folder +
                        "/key.pem' -out '" + folder + "/cert.pem' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace duvo3::testing
