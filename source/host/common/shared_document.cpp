#include "host/common/shared_document.h"

#include "lib/base/text.h"

namespace duvo3 {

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
  const std::string_view text = segment_->Text();
  document_ = text.empty() ? Json::Value() : ParseJsonText(std::string(text));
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
    if (!segment_->WriteText(text)) return false;
    documentGeneration_ = segment_->Generation();
    // Other processes parse the text; keep our copy only where the text gives back the same
    // value (a bare number or string written as the whole document reads back as a string).
    documentValid_ = document_.isObject() || document_.isArray() || document_.isNull();
    return true;
  } catch (...) {
    documentValid_ = false;
    return false;
  }
}

}  // namespace duvo3
