// A certificate the engine refused for a load: what the host is told of it, and its decision.
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/browser.h"
#include "engine/browser_parts.h"
#include "engine/certificate_serial.h"
#include "engine/context_session.h"
#include "lib/base/callback_guard.h"
#include "lib/script/gchar_ptr.h"

namespace duvo3 {

namespace {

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

// The decision on one refused certificate; the first answer counts. An allowed load is made
// again for whoever started the refused one: what its server answers (a redirect into the
// application's pages) is judged by that document, not as the host's own load.
class EngineCertificateDecision : public CertificateDecision {
 public:
  EngineCertificateDecision(std::weak_ptr<Browser> browser, GTlsCertificate* certificate,
                            std::string host, LoadStarter starter)
      : browser_(std::move(browser)),
        certificate_(GRef<GTlsCertificate>::Retain(certificate)),
        host_(std::move(host)),
        starter_(std::move(starter)) {}

  void Allow(const std::string& url) override {
    if (answered_) return;
    answered_ = true;
    std::shared_ptr<Browser> browser = browser_.lock();
    if (!browser || browser->closed()) return;
    if (certificate_) {
      webkit_web_context_allow_tls_certificate_for_host(
          webkit_web_view_get_context(browser->view()), certificate_.get(), host_.c_str());
      // The host's own reads for the pages take it as the engine does.
      AllowSessionCertificate(certificate_.get(), host_);
    }
    browser->LoadUrl(url, starter_);
  }
  void Refuse() override { answered_ = true; }

 private:
  std::weak_ptr<Browser> browser_;
  GRef<GTlsCertificate> certificate_;
  std::string host_;
  LoadStarter starter_;
  bool answered_ = false;
};

}  // namespace

bool IsLoopbackHost(const std::string& host) {
  if (g_ascii_strcasecmp(host.c_str(), "localhost") == 0) return true;
  GRef<GInetAddress> address(g_inet_address_new_from_string(host.c_str()));
  return address && g_inet_address_get_is_loopback(address.get());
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

gboolean Browser::OnTlsErrors(WebKitWebView*, gchar* uri, GTlsCertificate* certificate,
                              GTlsCertificateFlags errors, gpointer self) {
  bool pending = false;
  GuardCallback("OnCertificateError", [&] {
    std::shared_ptr<Browser> browser = SharedFrom(self);
    if (!browser->handler_) return;
    CertificateError error = CertificateErrorOf(uri, certificate, errors);
    auto decision = std::make_shared<EngineCertificateDecision>(browser, certificate, error.host,
                                                                browser->loadStarter_);
    // The application's own servers on this machine, as its switch asks: accepted without
    // asking anyone, as a certificate a listener accepted is.
    if (ViewSettingsOf(webkit_web_view_get_context(browser->view())).insecureLocalhost &&
        IsLoopbackHost(error.host)) {
      decision->Allow(error.url);
      pending = true;
      return;
    }
    pending = browser->Emit({BrowserEventKind::kCertificateError, error, nullptr, decision});
    if (!pending) decision->Refuse();
  });
  // A held decision keeps the engine from loading its error page, which would race with the
  // load an allowing answer starts; a refused request fails as the engine fails it.
  return pending ? TRUE : FALSE;
}

}  // namespace duvo3
