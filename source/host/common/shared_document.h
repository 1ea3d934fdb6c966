// One JSON document kept as text in a named shared-memory segment.
//
// Every access reads the whole text under the segment's mutex and writes the whole text back,
// so all processes see one document. Parsing a large text is the expensive part, so the
// parsed copy is kept and reused for as long as the segment's generation counter says no
// process has written since.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <json/json.h>

#include "platform/shm/shared_segment.h"

namespace duvo3 {

// Room for the text and its NUL.
inline constexpr std::size_t kSharedDocumentBytes = 1048576;
// Longest wait for another process's access to end.
inline constexpr std::chrono::milliseconds kSharedDocumentLockTimeout{3000};

class SharedDocument {
 public:
  // `logicalName` is the name the rest of the host speaks of ("shareMemory_" + id).
  SharedDocument(std::string logicalName, std::string posixName);

  // Maps the segment unless it is mapped already; `create` makes it when missing.
  bool Attach(bool create);
  void Detach();
  bool attached() const { return segment_ != nullptr; }

  // Both need an attached document. They fail (false) when the lock is not had within the
  // time-out: going on unguarded would let two writers lose each other's changes.
  // `reader` sees the document; the empty text reads as null.
  bool Read(const std::function<void(const Json::Value&)>& reader);
  // `change` edits the document and returns whether to write it back. The write is refused,
  // and the shared text stays as it was, when the new text and its NUL would not fit or when
  // the reader would not give the whole document back from it (a number it cannot read, such
  // as an infinity, or nesting past its depth limit). An exception from `change` fails the
  // update without writing.
  bool Update(const std::function<bool(Json::Value&)>& change);

  const std::string& logicalName() const { return logicalName_; }
  const std::string& posixName() const { return posixName_; }

 private:
  // Under the lock: brings the kept copy up to the segment's text.
  void Load();

  std::string logicalName_;
  std::string posixName_;
  std::unique_ptr<SharedSegment> segment_;
  Json::Value document_;
  std::uint64_t documentGeneration_ = 0;
  bool documentValid_ = false;
};

}  // namespace duvo3
