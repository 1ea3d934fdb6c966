/*
 * Handles the library's calls while it opens an archive: both progress calls return kOk and report
 * nothing, and the password question is answered from SetPassword.
 */
#include "lib/archive/archive_open_callback.h"

namespace duvo3 {

sz::HResult ArchiveOpenCallback::QueryInterface(const sz::Guid& iid, void** out) {
  return sz::InterfaceTable<ArchiveOpenCallback, sz::Answers<sz::IArchiveOpenCallback, sz::kIidArchiveOpenCallback>,
                            sz::Answers<sz::ICryptoGetTextPassword, sz::kIidCryptoGetTextPassword>>::Query(this, iid,
                                                                                                             out);
}

std::uint32_t ArchiveOpenCallback::AddRef() { return refs_.Increment(); }

std::uint32_t ArchiveOpenCallback::Release() {
  std::uint32_t left = refs_.Decrement();
  if (left == 0) delete this;
  return left;
}

sz::HResult ArchiveOpenCallback::SetTotal(const std::uint64_t*, const std::uint64_t*) { return sz::kOk; }

sz::HResult ArchiveOpenCallback::SetCompleted(const std::uint64_t*, const std::uint64_t*) { return sz::kOk; }

sz::HResult ArchiveOpenCallback::CryptoGetTextPassword(sz::Bstr* password) {
  if (!password) return sz::kInvalidArg;
  *password = nullptr;
  // Returning kAbort without a password stops the opening instead of trying an empty one.
  if (!password_defined_) return sz::kAbort;
  *password = library_.AllocString(password_);
  // A failed string allocation is reported as out of memory with the output left null.
  return *password ? sz::kOk : sz::kOutOfMemory;
}

}  // namespace duvo3
