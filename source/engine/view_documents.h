// The documents of one view as the engine made them: the main frame's and every frame's since
// the main frame's last commit, each with its security origin. A document made without a
// response of its own (srcdoc, about:blank) takes an origin from the document that made it;
// a sandboxed one (the frame's attribute, or its response's "Content-Security-Policy: sandbox")
// has an opaque origin ("null") whatever its address, which is nobody's: no origin trusts it.
// So a document is judged by its origin, never by its address alone.
//
// A document is named (Name) by its URL where its origin is its address's, so that what names it
// reads as it always did, and by its origin otherwise: a check of the name's origin is then a
// check of the document's own.
//
// Plain bookkeeping: the browser feeds in its view's responses and commits and what the page's
// web process tells of each new document's origin.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace duvo3 {

class ViewDocuments {
 public:
  // Frames' documents kept for one main document; past this count one that nobody can name
  // stands for the rest.
  static constexpr std::size_t kFramesKept = 64;
  static constexpr const char* kOpaque = "null";

  // The serialised origin of an address ("scheme://host[:port]", without the scheme's default
  // port), or kOpaque for one without a host (data:, about:, blob:, ...).
  static std::string OriginOfAddress(const std::string& url);
  // How a document of `url` whose origin is `origin` (empty: unknown, its address's) is named.
  static std::string Name(const std::string& url, const std::string& origin);
  // Whether a "Content-Security-Policy" header's value sandboxes its document (the enforcing
  // header only; a report-only one sandboxes nothing).
  static bool Sandboxes(const std::string& policy);

  // The main frame's response for `url`; `sandboxed` by its policy header.
  void MainResponse(const std::string& url, bool sandboxed);
  // The main frame committed its document of `url`: the old document's frames go with it.
  void MainCommitted(const std::string& url);
  // A popup starts with its opener's document.
  void CopyMainFrom(const ViewDocuments& opener);
  // A frame's document decided by its response.
  void FrameResponse(const std::string& url, bool sandboxed, int httpStatus);
  // The page's web process made a document of `url` with `origin` (empty when unread).
  void Told(const std::string& url, const std::string& origin, bool mainFrame);

  const std::string& mainUrl() const { return main_.url; }
  // How the main document is named (see above).
  std::string MainName() const;
  // The names of the frames' documents; an empty one stands for those past the count kept.
  std::vector<std::string> FrameNames() const;
  // The names of the documents (the main one too) whose address has the origin of `address`
  // but whose own origin differs, and of the srcdoc frames (whose requests name the document
  // around them): those a request naming `address` as its referrer may have come from as
  // well, though the address does not show what they are.
  std::vector<std::string> OthersAtAddressOf(const std::string& address) const;
  // The main document's own script asked to go to the view's history entry of `url`
  // (history.back() and its kin, which a frame of another origin cannot call for it); the
  // main document's next commit forgets it.
  void MainAskedHistory(const std::string& url);
  // Whether the main document asked for the history load of `url`. The view's next history
  // load, whichever it is, spends every ask: a call goes into one entry at most.
  bool TakeMainHistory(const std::string& url);
  // The HTTP status of a frame's document of `url`, where it had a response.
  std::optional<int> StatusOf(const std::string& url) const;

 private:
  struct Document {
    std::string url;
    // As the engine has it; empty while only the address is known.
    std::string origin;
    std::optional<int> httpStatus;
  };
  static std::string Name(const Document& document) { return Name(document.url, document.origin); }
  void AddFrame(Document document);

  Document main_;
  // The main frame's document on its way: its response came, its commit not yet.
  std::optional<Document> incoming_;
  // The web process told of the main frame's next document before its commit was seen.
  std::optional<Document> toldMain_;
  std::vector<Document> frames_;
  bool framesOverflowed_ = false;
  std::vector<std::string> mainHistory_;
};

}  // namespace duvo3
