/*
 * Keeps, for one view, the main document and the frames' documents seen since the main frame's
 * last commit, each with an origin merged from its response and from what the web process tells. A
 * main response waits in incoming_, and an early report from the web process waits in toldMain_,
 * until MainCommitted takes each only when its URL matches; the commit also clears the frames, the
 * overflow mark and the history asks. Frame reports go through AddFrame, which merges repeats and
 * caps the list. Lookups name documents through Name.
 */
#include "engine/view_documents.h"

#include <glib.h>

#include <algorithm>
#include <utility>

#include "lib/base/text.h"
#include "lib/base/url_origin.h"

namespace duvo3 {

namespace {

// Strips the same four blank characters from both ends; an empty or all-blank text gives an empty
// string.
std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Two accounts of one document's origin: where they differ, it is nobody's.
std::string Merged(const std::string& known, const std::string& told) {
  if (known.empty() || known == told) return told;
  if (told.empty()) return known;
  return ViewDocuments::kOpaque;
}

// A srcdoc document has no address of its own: its requests name the document around it.
bool IsSrcdoc(const std::string& url) { return g_str_has_prefix(url.c_str(), "about:srcdoc"); }

}  // namespace

std::string ViewDocuments::OriginOfAddress(const std::string& url) {
  const std::optional<UrlOrigin> origin = OriginOfUrl(url);
  return origin ? OriginText(*origin) : kOpaque;
}

bool ViewDocuments::Sandboxes(const std::string& policy) {
  // Several policies may share one header, separated by commas; each applies.
  gchar** directives = g_strsplit_set(policy.c_str(), ",;", -1);
  bool sandboxes = false;
  // Splitting on both commas and semicolons makes each directive of each policy its own piece; the
  // loop stops at the first whose first word, lowercased, is "sandbox", so "default-src 'self';
  // Sandbox allow-scripts" gives true.
  for (gchar** directive = directives; *directive != nullptr && !sandboxes; ++directive) {
    const std::string text = Trimmed(*directive);
    std::string name = text.substr(0, text.find_first_of(" \t"));
    sandboxes = ToLower(name) == "sandbox";
  }
  g_strfreev(directives);
  return sandboxes;
}

void ViewDocuments::MainResponse(const std::string& url, bool sandboxed) {
  incoming_ = Document{url, sandboxed ? kOpaque : "", std::nullopt};
}

void ViewDocuments::MainCommitted(const std::string& url) {
  // A pending response or early report counts only when its URL is the committed one; otherwise
  // the document starts with an unknown origin.
  Document next = incoming_ && incoming_->url == url ? *incoming_ : Document{url, "", std::nullopt};
  if (toldMain_ && toldMain_->url == url) next.origin = Merged(next.origin, toldMain_->origin);
  main_ = std::move(next);
  incoming_.reset();
  toldMain_.reset();
  frames_.clear();
  framesOverflowed_ = false;
  mainHistory_.clear();
}

void ViewDocuments::CopyMainFrom(const ViewDocuments& opener) { main_ = opener.main_; }

void ViewDocuments::FrameResponse(const std::string& url, bool sandboxed, int httpStatus) {
  AddFrame(Document{url, sandboxed ? kOpaque : "", httpStatus});
}

void ViewDocuments::Told(const std::string& url, const std::string& origin, bool mainFrame) {
  if (!mainFrame) {
    AddFrame(Document{url, origin, std::nullopt});
    return;
  }
  // The document shown now, or the next one, whose commit may be seen after the web process
  // told of it.
  if (!incoming_ && url == main_.url) {
    // With no response pending, a report for the shown URL refines its origin; any other
    // main-frame report waits in toldMain_, replacing an earlier one.
    main_.origin = Merged(main_.origin, origin);
  } else {
    toldMain_ = Document{url, origin, std::nullopt};
  }
}

std::string ViewDocuments::Name(const std::string& url, const std::string& origin) {
  const std::string ofAddress = OriginOfAddress(url);
  const std::string& own = origin.empty() ? ofAddress : origin;
  return own == ofAddress ? url : own;
}

std::string ViewDocuments::MainName() const { return Name(main_); }

void ViewDocuments::AddFrame(Document document) {
  const std::string name = Name(document);
  for (Document& known : frames_) {
    // A repeat keeps the first record, taking the new HTTP status only when it has one; past
    // kFramesKept distinct frames a new one only sets the overflow mark.
    if (known.url == document.url && Name(known) == name) {
      if (document.httpStatus) known.httpStatus = document.httpStatus;
      return;
    }
  }
  if (frames_.size() >= kFramesKept) {
    framesOverflowed_ = true;
    return;
  }
  frames_.push_back(std::move(document));
}

std::vector<std::string> ViewDocuments::FrameNames() const {
  std::vector<std::string> names;
  for (const Document& frame : frames_) {
    std::string name = Name(frame);
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  }
  if (framesOverflowed_) names.emplace_back();
  return names;
}

std::vector<std::string> ViewDocuments::OthersAtAddressOf(const std::string& address) const {
  const std::string origin = OriginOfAddress(address);
  std::vector<std::string> names;
  const auto add = [&](const Document& document) {
    if (document.url.empty()) return;
    // Srcdoc documents pass whatever their address; any other must share the origin of `address`
    // and be named by an origin of its own, since one named by its URL is what the address already
    // shows.
    if (!IsSrcdoc(document.url) && OriginOfAddress(document.url) != origin) return;
    std::string name = Name(document);
    if (name == document.url && !IsSrcdoc(document.url)) return;
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  };
  add(main_);
  for (const Document& frame : frames_) add(frame);
  if (framesOverflowed_) names.emplace_back();
  return names;
}

void ViewDocuments::MainAskedHistory(const std::string& url) {
  // A script calling again before the engine went keeps only the latest asks.
  constexpr std::size_t kAsksKept = 8;
  // The oldest ask goes first, so at most kAsksKept URLs stay.
  if (mainHistory_.size() >= kAsksKept) mainHistory_.erase(mainHistory_.begin());
  mainHistory_.push_back(url);
}

bool ViewDocuments::TakeMainHistory(const std::string& url) {
  const bool asked = std::find(mainHistory_.begin(), mainHistory_.end(), url) != mainHistory_.end();
  // Every call clears the asks, whether or not `url` was among them.
  mainHistory_.clear();
  return asked;
}

std::optional<int> ViewDocuments::StatusOf(const std::string& url) const {
  for (const Document& frame : frames_) {
    // The first frame of that URL carrying a status answers; frames known only from the web
    // process's reports carry none.
    if (frame.url == url && frame.httpStatus) return frame.httpStatus;
  }
  return std::nullopt;
}

}  // namespace duvo3
