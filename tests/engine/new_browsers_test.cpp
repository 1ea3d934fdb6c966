// What a page of a real view reports to its handler about new browsers and its resources: a
// link with a target asks the host first (and is dropped when the host takes it), a script's
// window.open is a popup the host may cancel, and each resource's end is told with how it
// ended.
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/browser.h"
#include "engine/engine_test_support.h"
#include "engine/web_context.h"
#include "engine_fixture.h"

namespace duvo3 {
namespace {

// Keeps what the page reports for later checks: the last title, every tab-open request, every
// popup asked for and every finished resource. It decides two events: it takes the link's
// navigation and cancels every popup.
class RecordingHandler : public QuietHandler {
 public:
  // The link's navigation is taken over; anything else goes on to the popup, which is
  // cancelled.
  void OnEvent(const std::shared_ptr<Browser>&, BrowserEvent& event) override {
    switch (event.kind) {
      case BrowserEventKind::kTitleChange:
        title = event.Text();
        break;
      case BrowserEventKind::kOpenUrlFromTab:
        openedFromTab.push_back(event.Get<PopupRequest>());
        // Worked case: a request for ".../linked.html" is taken (true), so it goes no further; one
        // for ".../opened.html" gives false and is left to reach kBeforePopup.
        event.taken = event.Get<PopupRequest>().url.find("linked.html") != std::string::npos;
        break;
      case BrowserEventKind::kBeforePopup:
        popups.push_back(event.Get<PopupRequest>());
        // Every popup is cancelled, so the page's window.open returns null and its title ends in
        // "true".
        event.taken = true;
        break;
      case BrowserEventKind::kResourceLoadComplete:
        resources.push_back(event.Get<ResourceLoad>());
        break;
      default:
        break;
    }
  }
  std::string title;
  std::vector<PopupRequest> openedFromTab;
  std::vector<PopupRequest> popups;
  std::vector<ResourceLoad> resources;
};

const ResourceLoad* FindResource(const std::vector<ResourceLoad>& loads, const std::string& name) {
  for (const ResourceLoad& load : loads) {
    if (load.url.size() >= name.size() &&
        load.url.compare(load.url.size() - name.size(), name.size(), name) == 0) {
      return &load;
    }
  }
  return nullptr;
}

// The refused certificate's TLS flags name the host's error, the first fault counting.
TEST(CertificateErrorCodeTest, FlagsMapToTheHostsCertificateErrors) {
  struct Case {
    GTlsCertificateFlags flags;
    int code;
  };
  // In the last row two flags are set and the expected code is the bad-identity one, not the
  // unknown-CA one. So the order in which CertificateErrorCode tests the flags decides this row.
  const Case cases[] = {
      {G_TLS_CERTIFICATE_UNKNOWN_CA, -202},
      {G_TLS_CERTIFICATE_BAD_IDENTITY, -200},
      {G_TLS_CERTIFICATE_EXPIRED, -201},
      {G_TLS_CERTIFICATE_NOT_ACTIVATED, -201},
      {G_TLS_CERTIFICATE_REVOKED, -206},
      {G_TLS_CERTIFICATE_INSECURE, -208},
      {G_TLS_CERTIFICATE_GENERIC_ERROR, -207},
      {GTlsCertificateFlags(G_TLS_CERTIFICATE_UNKNOWN_CA | G_TLS_CERTIFICATE_BAD_IDENTITY), -200},
  };
  for (const Case& c : cases) {
    // Streaming the flags names the failing row in the failure message.
    EXPECT_EQ(CertificateErrorCode(c.flags), c.code) << c.flags;
  }
}

// A self-signed certificate for "self.test", serial 0A0B, valid from 2026-12-13 02:37:57 to
// 2027-01-12 02:37:57 UTC.
constexpr const char* kSelfSignedPem =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIB8jCCAVugAwIBAgICCgswDQYJKoZIhvcNAQELBQAwFDESMBAGA1UEAwwJc2Vs\n"
    "Zi50ZXN0MB4XDTI2MTIxMzAyMzc1N1oXDTI3MDExMjAyMzc1N1owFDESMBAGA1UE\n"
    "AwwJc2VsZi50ZXN0MIGfMA0GCSqGSIb3DQEBAQUAA4GNADCBiQKBgQDLOgPCwDEz\n"
    "DbUwMX5lP62ZYZFGbZrCNa01YyN2r14nmSkIblHee+I1Iooqg3gjh8T2HeZjEOyr\n"
    "lVGpxmNjDG5ifLHlkdvZaco9G5LAjwmNDChu5K8pifpFD2KqeedLC3vK9wTXmRb3\n"
    "hHgWvXphaUJLs45zL+pV1hb6u24Yj+1ApQIDAQABo1MwUTAdBgNVHQ4EFgQUM8WZ\n"
    "v8pC8vJavCsissk/9hXaDvMwHwYDVR0jBBgwFoAUM8WZv8pC8vJavCsissk/9hXa\n"
    "DvMwDwYDVR0TAQH/BAUwAwEB/zANBgkqhkiG9w0BAQsFAAOBgQBn912HQQzImAeC\n"
    "VsFBuaUENJdM7FYTJxn1df4+29C6cZpbewVtI2Cq4tC6EiF9XWEpoVovQ62GSV5T\n"
    "Vb9Kwl44sFuiQqrW4jukJJ3YZu82slz88KU8bThv579oWh45MZFxja1RROZpmCa+\n"
    "BCStKyMqGSAICNwm1FdEsctDGV8e2A==\n"
    "-----END CERTIFICATE-----\n";

// Turns a UTC moment into Unix seconds through GLib. It then adds a fixed offset in seconds and
// scales the result to microseconds, which is the form validFrom and validUntil are compared in.
std::int64_t BaseTime(int year, int month, int day, int hour, int minute, int second) {
  GDateTime* time = g_date_time_new_utc(year, month, day, hour, minute, second);
  const std::int64_t unixSeconds = g_date_time_to_unix(time);
  g_date_time_unref(time);
  return (unixSeconds + 11644473600LL) * G_USEC_PER_SEC;
}

TEST(CertificateErrorOfTest, TellsTheCertificatesNamesValidityAndForms) {
  GError* error = nullptr;
  GTlsCertificate* certificate = g_tls_certificate_new_from_pem(kSelfSignedPem, -1, &error);
  // The message is printed only when `error` is set, so no null is streamed.
  ASSERT_NE(certificate, nullptr) << (error != nullptr ? error->message : "");
  const CertificateError told =
      CertificateErrorOf("https://self.test:8443/p?q", certificate, G_TLS_CERTIFICATE_UNKNOWN_CA);
  EXPECT_EQ(told.url, "https://self.test:8443/p?q");
  EXPECT_EQ(told.host, "self.test");
  EXPECT_EQ(told.code, -202);
  EXPECT_EQ(told.subject, "CN=self.test");
  EXPECT_EQ(told.issuer, "CN=self.test");
  EXPECT_EQ(told.validFrom, BaseTime(2026, 12, 13, 2, 37, 57));
  EXPECT_EQ(told.validUntil, BaseTime(2027, 1, 12, 2, 37, 57));
  ASSERT_TRUE(told.pem);
  // The PEM form must match the input text byte for byte.
  EXPECT_EQ(std::string(told.pem->begin(), told.pem->end()), kSelfSignedPem);
  // The DER form is one ASN.1 sequence.
  ASSERT_TRUE(told.der);
  // At least three bytes must be there before the first byte is read.
  ASSERT_GT(told.der->size(), 2u);
  EXPECT_EQ((*told.der)[0], 0x30);
  EXPECT_EQ(told.serial, (std::vector<std::uint8_t>{0x0A, 0x0B}));
  g_object_unref(certificate);

  // With no certificate, only the url, host and code are filled in.
  const CertificateError bare =
      CertificateErrorOf("https://h/", nullptr, G_TLS_CERTIFICATE_EXPIRED);
  EXPECT_EQ(bare.host, "h");
  EXPECT_EQ(bare.code, -201);
  EXPECT_EQ(bare.subject, "");
  // Passes only if none of der, pem or validFrom holds a value.
  EXPECT_FALSE(bare.der || bare.pem || bare.validFrom);
}

TEST(NewBrowsersTest, LinksPopupsAndResourcesReachTheHandler) {
  const std::string folder = StartTestEngine("/tmp/duvo3-new-browsers-test-XXXXXX");
  ASSERT_FALSE(folder.empty());
  // The temporary stream is flushed and closed at the end of the statement, so the file is
  // complete before the page loads it.
  std::ofstream(folder + "/style.css") << "body { color: black; }";
  // The page links a stylesheet that exists and an image that does not. On load its script clicks
  // a link with target _blank, then calls window.open, and puts whether that returned null into
  // the title.
  std::ofstream(folder + "/page.html")
      << "<html><head><link rel=stylesheet href='style.css'></head><body>"
         "<a id=l href='linked.html' target='_blank'>link</a>"
         "<img src='missing.png'>"
         "<script>"
         "window.onload = function () {"
         "  document.getElementById('l').click();"
         "  var opened = window.open('opened.html', 'w', 'width=200,height=100');"
         "  document.title = 'done ' + (opened === null);"
         "};"
         "</script></body></html>";
  auto handler = std::make_shared<RecordingHandler>();
  std::shared_ptr<Browser> browser = ShowTestBrowser(handler, 400, 300);
  ASSERT_TRUE(browser);
  browser->LoadUrl("file://" + folder + "/page.html");

  // Waits for all three results together, because each arrives through its own event. The failure
  // message shows how far things got.
  ASSERT_TRUE(RunUntil(
      [&] {
        return !handler->title.empty() && !handler->popups.empty() &&
               FindResource(handler->resources, "missing.png") != nullptr;
      },
      120))
      << "title '" << handler->title << "', " << handler->popups.size() << " popups, "
      << handler->resources.size() << " resources";

  // The cancelled popup gave the script nothing.
  EXPECT_EQ(handler->title, "done true");
  ASSERT_FALSE(handler->openedFromTab.empty());
  EXPECT_NE(handler->openedFromTab.front().url.find("linked.html"), std::string::npos);
  // The link taken over never became a popup; the script's window did.
  for (const PopupRequest& popup : handler->popups) {
    // No popup may name linked.html, because the handler took that request before it could become
    // one.
    EXPECT_EQ(popup.url.find("linked.html"), std::string::npos) << popup.url;
  }
  EXPECT_NE(handler->popups.back().url.find("opened.html"), std::string::npos);
  EXPECT_EQ(handler->popups.back().disposition, kDispositionNewPopup);

  struct Expected {
    const char* name;
    int status;
  };
  // The page itself, the stylesheet it links and the image with no file behind it must each report
  // how their load ended.
  const Expected expected[] = {
      {"page.html", kResourceLoadSuccess},
      {"style.css", kResourceLoadSuccess},
      {"missing.png", kResourceLoadFailed},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    // FindResource returns the first match, so the first load reported under each name is the one
    // checked.
    const ResourceLoad* load = FindResource(handler->resources, e.name);
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->status, e.status);
  }
  // The engine's teardown would wait for its web process; the test ends here.
  std::fflush(nullptr);
  _exit(::testing::Test::HasFailure() ? 1 : 0);
}

}  // namespace
}  // namespace duvo3
