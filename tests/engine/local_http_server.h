// A small HTTP server on a local port, served from the test's main loop: each path answers
// with its status, content type, headers and body, and every request is recorded as it came.
// Also a local port that nobody listens on.
#pragma once

#include <arpa/inet.h>
#include <glib.h>
#include <libsoup/soup.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace duvo3 {

// A local port that nobody listens on: a connection to it is refused.
inline int ClosedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

class LocalHttpServer {
 public:
  struct Answer {
    int status = 200;
    std::string contentType = "text/html";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
  };
  struct Request {
    std::string method;
    std::string path;
    std::string body;
    std::string cookie;
  };

  LocalHttpServer() {
    server_ = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server_, nullptr, Handle, this, nullptr);
    soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr);
    GSList* uris = soup_server_get_uris(server_);
    if (uris != nullptr) port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  ~LocalHttpServer() {
    soup_server_disconnect(server_);
    g_object_unref(server_);
  }
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // A path nobody set answers 404 with an empty page.
  void Serve(const std::string& path, int status, std::string contentType, std::string body,
             std::vector<std::pair<std::string, std::string>> headers = {}) {
    answers_[path] = Answer{status, std::move(contentType), std::move(body), std::move(headers)};
  }
  int Count(const std::string& path) const {
    int count = 0;
    for (const Request& request : requests) count += request.path == path ? 1 : 0;
    return count;
  }
  // The last request of the path (an empty one when there was none): the view may ask for
  // more, such as its icon, after the request a test is about.
  Request Last(const std::string& path) const {
    for (auto request = requests.rbegin(); request != requests.rend(); ++request) {
      if (request->path == path) return *request;
    }
    return {};
  }

  std::vector<Request> requests;

 private:
  static void Handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                     gpointer data) {
    auto* self = static_cast<LocalHttpServer*>(data);
    SoupMessageBody* body = soup_server_message_get_request_body(message);
    SoupMessageHeaders* requestHeaders = soup_server_message_get_request_headers(message);
    const char* cookie = soup_message_headers_get_one(requestHeaders, "Cookie");
    self->requests.push_back({soup_server_message_get_method(message), path,
                              body != nullptr && body->data != nullptr
                                  ? std::string(body->data, static_cast<std::size_t>(body->length))
                                  : std::string(),
                              cookie != nullptr ? cookie : ""});
    auto found = self->answers_.find(path);
    const Answer answer = found != self->answers_.end() ? found->second : Answer{404, "text/html", "", {}};
    soup_server_message_set_status(message, static_cast<guint>(answer.status), nullptr);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
    for (const auto& [name, value] : answer.headers) {
      soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    soup_server_message_set_response(message, answer.contentType.c_str(), SOUP_MEMORY_COPY,
                                     answer.body.data(), answer.body.size());
  }

  SoupServer* server_ = nullptr;
  int port_ = 0;
  std::map<std::string, Answer> answers_;
};

}  // namespace duvo3
