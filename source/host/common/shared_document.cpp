#include "host/common/shared_document.h"

#include <optional>

#include "lib/base/callback_guard.h"
#include "lib/base/logs.h"
#include "lib/base/text.h"

namespace duvo3 {

namespace {

// The document every process reads from the shared text; the empty text reads as null.
Json::Value ReadDocument(const std::string& text) {
  return text.empty() ? Json::Value() : ParseJsonText(text);
}

// The document read from `text` when that is the whole of it: written again, it gives the
// same text.
std::optional<Json::Value> ReadBack(const std::string& text) {
  try {
    Json::Value back = ReadDocument(text);
    if (JsonToText(back) == text) return back;
  } catch (...) {
    // The reader gave up (nesting past its depth limit).
  }
  return std::nullopt;
}

// The caller sees only that the operation failed; the log says why.
void LogDocumentFailure(const std::string& name, const char* what) {
  WriteHostLog("the shared document " + name + " could not be " + what + ": " + CurrentExceptionText(), true);
}

}  // namespace

SharedDocument::SharedDocument(std::string logicalName, std::string posixName)
    : logicalName_(std::move(logicalName)), posixName_(std::move(posixName)) {}

bool SharedDocument::Attach(bool create) {
  if (segment_) return true;
  segment_ = SharedSegment::Open(posixName_, kSharedDocumentBytes,
                                 create ? SharedSegment::OpenMode::kOpenOrCreate
                                        : SharedSegment::OpenMode::kOpenExisting);
  documentValid_ = false;
  return segment_ != nullptr;
}

void SharedDocument::Detach() {
  segment_.reset();
  document_ = Json::Value();
  documentValid_ = false;
}

void SharedDocument::Load() {
  const std::uint64_t generation = segment_->Generation();
  if (documentValid_ && generation == documentGeneration_) return;
  documentValid_ = false;
  document_ = ReadDocument(std::string(segment_->Text()));
  documentGeneration_ = generation;
  documentValid_ = true;
}

bool SharedDocument::Read(const std::function<void(const Json::Value&)>& reader) {
  if (!segment_) return false;
  SegmentLock lock(*segment_, kSharedDocumentLockTimeout);
  if (!lock.held()) return false;
  try {
    Load();
    reader(document_);
    return true;
  } catch (...) {
    LogDocumentFailure(logicalName_, "read");
    return false;
  }
}

bool SharedDocument::Update(const std::function<bool(Json::Value&)>& change) {
  if (!segment_) return false;
  SegmentLock lock(*segment_, kSharedDocumentLockTimeout);
  if (!lock.held()) return false;
  try {
    Load();
    // The kept copy is edited in place; until the write succeeds it no longer matches the
    // shared text.
    documentValid_ = false;
    if (!change(document_)) {
      documentValid_ = true;
      return true;
    }
    const std::string text = JsonToText(document_);
    // A text the reader cannot take back whole (a number out of its range, nesting past its
    // depth limit) would cost every process the rest of the document at its next read.
    std::optional<Json::Value> back = ReadBack(text);
    if (!back || !segment_->WriteText(text)) return false;
    // Keep what the other processes read from the text (a bare number or string written as
    // the whole document reads back as a string).
    document_ = std::move(*back);
    documentGeneration_ = segment_->Generation();
    documentValid_ = true;
    return true;
  } catch (...) {
    documentValid_ = false;
    LogDocumentFailure(logicalName_, "updated");
    return false;
  }
}

}  // namespace duvo3
