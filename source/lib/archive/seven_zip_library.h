// The archive library, loaded at run time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/archive/seven_zip_interfaces.h"

namespace duvo3::sz {

// One loaded copy of the archive library with the exports the client calls. Loading checks that
// the library's object layout is the one seven_zip_interfaces.h declares; builds of other
// layouts (for example those whose base interface has a virtual destructor) are refused,
// because calling them through our declarations would call the wrong methods.
class SevenZipLibrary {
 public:
  // Loads the first of `candidates` that exists. Only absolute paths are considered, so the
  // current folder is never searched. Throws kArchiveCannotLoadLibrary, kArchiveNoCreateObject
  // or kArchiveLibraryLayout (as std::string).
  explicit SevenZipLibrary(const std::vector<std::string>& candidates);
  ~SevenZipLibrary();
  SevenZipLibrary(const SevenZipLibrary&) = delete;
  SevenZipLibrary& operator=(const SevenZipLibrary&) = delete;

  // The library in `library_folder` (the host's library folder; none when empty), then the
  // system's copy.
  static std::vector<std::string> DefaultCandidates(const std::string& library_folder);

  const std::string& path() const { return path_; }

  HResult CreateObject(const Guid& class_id, const Guid& iid, void** out) const;
  // A string the library may free: passwords and property values handed to it.
  Bstr AllocString(const std::wstring& text) const;
  void FreeString(Bstr text) const;
  // Frees what a property value holds and empties it.
  void ClearVariant(PropVariant* value) const;

  // The library's own quick look at the first bytes of a file (`head`) for the format of
  // `class_id`: false only when it finds they cannot begin an archive of that format. Formats
  // that look for their archive further into the file (one behind a self-extracting program's
  // stub), formats without such a look and libraries without it answer true.
  bool HeadMayBeArchive(const Guid& class_id, const std::uint8_t* head, std::size_t size) const;

 private:
  using CreateObjectFn = HResult (*)(const Guid*, const Guid*, void**);
  using GetModulePropFn = HResult (*)(PropId, PropVariant*);
  using SysAllocStringFn = Bstr (*)(const wchar_t*);
  using SysFreeStringFn = void (*)(Bstr);
  using SysStringByteLenFn = std::uint32_t (*)(Bstr);
  using VariantClearFn = HResult (*)(PropVariant*);
  using GetNumberOfFormatsFn = HResult (*)(std::uint32_t*);
  using GetHandlerPropertyFn = HResult (*)(std::uint32_t, PropId, PropVariant*);
  using IsArcFn = std::uint32_t (*)(const std::uint8_t*, std::size_t);
  using GetIsArcFn = HResult (*)(std::uint32_t, IsArcFn*);

  void CheckLayout();

  void* handle_ = nullptr;
  std::string path_;
  CreateObjectFn create_object_ = nullptr;
  SysAllocStringFn sys_alloc_string_ = nullptr;
  SysFreeStringFn sys_free_string_ = nullptr;
  VariantClearFn variant_clear_ = nullptr;
  GetNumberOfFormatsFn get_number_of_formats_ = nullptr;
  GetHandlerPropertyFn get_handler_property_ = nullptr;
  GetIsArcFn get_is_arc_ = nullptr;
};

}  // namespace duvo3::sz
