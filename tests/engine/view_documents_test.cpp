// The documents of a view with their origins, as the load, clipboard and white-list rules ask
// for them: a document whose origin is not its address's (sandboxed, srcdoc, about:blank) is
// named by its origin, and an opaque one by nothing any origin trusts.
#include "engine/view_documents.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace duvo3 {
namespace {

using Names = std::vector<std::string>;

TEST(ViewDocumentsTest, AnAddressHasTheOriginAPageOfItWouldSerialise) {
  const struct {
    const char* url;
    const char* origin;
  } cases[] = {
      {"http://127.0.0.1:8080/a.html?q#h", "http://127.0.0.1:8080"},
      {"HTTP://Example.COM:80/", "http://example.com"},
      {"https://example.com:443/x", "https://example.com"},
      {"https://example.com:8443/x", "https://example.com:8443"},
      {"http://[::1]:9000/", "http://[::1]:9000"},
      {"duvo-app://my-app/index.html", "duvo-app://my-app"},
      {"about:srcdoc", "null"},
      {"about:blank", "null"},
      {"data:text/html,<p>x", "null"},
      {"blob:http://127.0.0.1:8080/1b2c", "null"},
      {"", "null"},
      {"not an address", "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(ViewDocuments::OriginOfAddress(c.url), c.origin);
  }
}

TEST(ViewDocumentsTest, OnlyASandboxDirectiveSandboxesTheDocument) {
  const struct {
    const char* policy;
    bool sandboxes;
  } cases[] = {
      {"sandbox", true},
      {"sandbox allow-scripts", true},
      {"  SANDBOX\tallow-scripts allow-popups ", true},
      {"default-src 'self'; sandbox allow-forms", true},
      {"default-src 'self', sandbox", true},
      {"default-src 'self'", false},
      {"script-src sandbox.example.com", false},
      {"sandboxed", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.policy);
    EXPECT_EQ(ViewDocuments::Sandboxes(c.policy), c.sandboxes);
  }
}

TEST(ViewDocumentsTest, FramesAreNamedByTheOriginTheEngineGaveThem) {
  ViewDocuments documents;
  documents.MainResponse("duvo-app://app/main.html", false);
  documents.MainCommitted("duvo-app://app/main.html");
  // A frame told by its response and again by the page, with the origin of its address: one.
  documents.FrameResponse("http://127.0.0.1:9000/ad.html", false, 200);
  documents.Told("http://127.0.0.1:9000/ad.html", "http://127.0.0.1:9000", false);
  // Documents that never had a response.
  documents.Told("about:blank", "duvo-app://app", false);
  documents.Told("about:srcdoc", "null", false);
  // A frame of the application's address in a sandbox, and one whose response sandboxes it.
  documents.Told("duvo-app://app/message.html", "null", false);
  documents.FrameResponse("http://127.0.0.1:9100/upload.html", true, 200);
  EXPECT_EQ(documents.MainName(), "duvo-app://app/main.html");
  EXPECT_EQ(documents.FrameNames(),
            (Names{"http://127.0.0.1:9000/ad.html", "duvo-app://app", "about:srcdoc", "null"}));
  EXPECT_EQ(documents.StatusOf("http://127.0.0.1:9000/ad.html"), 200);
  EXPECT_EQ(documents.StatusOf("about:srcdoc"), std::nullopt);
  // The next document's frames start afresh.
  documents.MainCommitted("duvo-app://app/next.html");
  EXPECT_EQ(documents.FrameNames(), Names{});
  EXPECT_EQ(documents.MainName(), "duvo-app://app/next.html");
}

TEST(ViewDocumentsTest, TheMainDocumentsOriginComesFromItsResponseOrThePage) {
  ViewDocuments documents;
  // A trusted server's upload under a sandbox policy.
  documents.MainResponse("http://127.0.0.1:9100/upload.html?csp=sandbox", true);
  documents.MainCommitted("http://127.0.0.1:9100/upload.html?csp=sandbox");
  EXPECT_EQ(documents.MainName(), "null");
  // The page tells the next document's origin before its commit is seen...
  documents.MainResponse("http://127.0.0.1:9100/plain.html", false);
  documents.Told("http://127.0.0.1:9100/plain.html", "null", true);
  EXPECT_EQ(documents.MainName(), "null");
  documents.MainCommitted("http://127.0.0.1:9100/plain.html");
  EXPECT_EQ(documents.MainName(), "null");
  // ... or after it; a page that agrees with the address changes nothing.
  documents.MainResponse("http://127.0.0.1:9100/other.html", false);
  documents.MainCommitted("http://127.0.0.1:9100/other.html");
  documents.Told("http://127.0.0.1:9100/other.html", "http://127.0.0.1:9100", true);
  EXPECT_EQ(documents.MainName(), "http://127.0.0.1:9100/other.html");
  documents.Told("http://127.0.0.1:9100/other.html", "null", true);
  EXPECT_EQ(documents.MainName(), "null");
  // A told document that never committed is no later document's.
  documents.MainResponse("http://127.0.0.1:9100/gone.html", false);
  documents.Told("http://127.0.0.1:9100/gone.html", "null", true);
  documents.MainCommitted("http://127.0.0.1:9100/last.html");
  EXPECT_EQ(documents.MainName(), "http://127.0.0.1:9100/last.html");
  // A popup starts as its opener's document.
  ViewDocuments popup;
  popup.CopyMainFrom(documents);
  EXPECT_EQ(popup.MainName(), "http://127.0.0.1:9100/last.html");
}

TEST(ViewDocumentsTest, AReferrerMayStandForDocumentsItsAddressDoesNotShow) {
  ViewDocuments documents;
  documents.MainResponse("http://127.0.0.1:9100/page.html", false);
  documents.MainCommitted("http://127.0.0.1:9100/page.html");
  documents.FrameResponse("http://127.0.0.1:9100/plain-frame.html", false, 200);
  documents.FrameResponse("http://127.0.0.1:9000/other.html", true, 200);
  // Nothing beside the plain documents of the referrer's origin.
  EXPECT_EQ(documents.OthersAtAddressOf("http://127.0.0.1:9100/page.html"), Names{});
  EXPECT_EQ(documents.OthersAtAddressOf("http://127.0.0.1:9000/other.html"), Names{"null"});
  // A sandboxed document of the same address, and a srcdoc frame, which names its parent.
  documents.FrameResponse("http://127.0.0.1:9100/upload.html", true, 200);
  documents.Told("about:srcdoc", "http://127.0.0.1:9100", false);
  EXPECT_EQ(documents.OthersAtAddressOf("http://127.0.0.1:9100/"),
            (Names{"null", "http://127.0.0.1:9100"}));
}

TEST(ViewDocumentsTest, FramesPastTheCountKeptStandAsOneNobodyCanName) {
  ViewDocuments documents;
  documents.MainCommitted("http://127.0.0.1:9100/page.html");
  for (std::size_t i = 0; i < ViewDocuments::kFramesKept; ++i) {
    documents.FrameResponse("http://127.0.0.1:9100/f" + std::to_string(i), false, 200);
  }
  EXPECT_EQ(documents.FrameNames().size(), ViewDocuments::kFramesKept);
  // One already kept comes again: still within the count.
  documents.FrameResponse("http://127.0.0.1:9100/f0", false, 404);
  EXPECT_EQ(documents.FrameNames().back(), "http://127.0.0.1:9100/f63");
  EXPECT_EQ(documents.StatusOf("http://127.0.0.1:9100/f0"), 404);
  documents.Told("about:srcdoc", "null", false);
  EXPECT_EQ(documents.FrameNames().size(), ViewDocuments::kFramesKept + 1);
  EXPECT_EQ(documents.FrameNames().back(), "");
  EXPECT_EQ(documents.OthersAtAddressOf("http://127.0.0.1:9100/page.html"), Names{""});
}

// The main document's own history call counts for the next history load only, and only for
// the entry it asked for; a new main document forgets what the old one asked.
TEST(ViewDocumentsTest, TheMainDocumentsHistoryAskIsSpentByTheNextHistoryLoad) {
  const std::string back = "duvo-app://id/one.html";
  const struct {
    const char* what;
    std::vector<std::string> asked;
    bool committedBetween;
    std::vector<std::pair<std::string, bool>> loads;  // a history load and whether it was asked for
  } cases[] = {
      {"its own back", {back}, false, {{back, true}}},
      {"asked once, loaded once", {back}, false, {{back, true}, {back, false}}},
      {"another entry than it asked for", {back}, false, {{"duvo-app://id/zero.html", false}, {back, false}}},
      {"nothing asked", {}, false, {{back, false}}},
      {"asked twice before the engine went", {"duvo-app://id/zero.html", back}, false, {{back, true}}},
      {"asked by the document before", {back}, true, {{back, false}}},
  };
  for (const auto& row : cases) {
    ViewDocuments documents;
    documents.MainCommitted("duvo-app://id/two.html");
    for (const std::string& url : row.asked) documents.MainAskedHistory(url);
    if (row.committedBetween) documents.MainCommitted("duvo-app://id/three.html");
    for (const auto& [url, asked] : row.loads) {
      EXPECT_EQ(documents.TakeMainHistory(url), asked) << row.what << ": " << url;
    }
  }
}

}  // namespace
}  // namespace duvo3
