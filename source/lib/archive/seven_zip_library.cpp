#include "lib/archive/seven_zip_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>

#include "lib/archive/archive_texts.h"

namespace duvo3::sz {
namespace {

constexpr const char* kLibraryFileName = "7z.so";
constexpr const char* kSystemLibraryPath = "/usr/lib/p7zip/7z.so";

// The module property that tells the layout of the base interface, and its value for builds
// without a virtual destructor slot.
constexpr PropId kModulePropInterfaceType = 0;
constexpr std::uint32_t kInterfaceTypeNoVirtualDestructor = 0;

[[noreturn]] void Fail(const char* text) { throw ArchiveError(text); }

}  // namespace

std::vector<std::string> SevenZipLibrary::DefaultCandidates(const std::string& library_folder) {
  std::vector<std::string> result;
  std::string folder = library_folder;
  if (!folder.empty()) {
    if (folder.back() != '/' && folder.back() != '\\') folder += '/';
    result.push_back(folder + kLibraryFileName);
  }
  result.push_back(kSystemLibraryPath);
  return result;
}

SevenZipLibrary::SevenZipLibrary(const std::vector<std::string>& candidates) {
  for (const std::string& candidate : candidates) {
    // A relative path would be looked up from the current folder, which an attacker may own.
    if (candidate.empty() || candidate[0] != '/') continue;
    if (access(candidate.c_str(), F_OK) != 0) continue;
    path_ = candidate;
    break;
  }
  if (path_.empty()) Fail(kArchiveCannotLoadLibrary);
  handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) Fail(kArchiveCannotLoadLibrary);
  try {
    create_object_ = reinterpret_cast<CreateObjectFn>(dlsym(handle_, "CreateObject"));
    if (!create_object_) Fail(kArchiveNoCreateObject);
    CheckLayout();
  } catch (...) {
    dlclose(handle_);
    handle_ = nullptr;
    throw;
  }
}

SevenZipLibrary::~SevenZipLibrary() {
  if (handle_ && dlclose(handle_) == 0) handle_ = nullptr;
}

void SevenZipLibrary::CheckLayout() {
  auto get_module_prop = reinterpret_cast<GetModulePropFn>(dlsym(handle_, "GetModuleProp"));
  sys_alloc_string_ = reinterpret_cast<SysAllocStringFn>(dlsym(handle_, "SysAllocString"));
  sys_free_string_ = reinterpret_cast<SysFreeStringFn>(dlsym(handle_, "SysFreeString"));
  variant_clear_ = reinterpret_cast<VariantClearFn>(dlsym(handle_, "VariantClear"));
  auto byte_len = reinterpret_cast<SysStringByteLenFn>(dlsym(handle_, "SysStringByteLen"));
  // Builds before the module property existed all had the virtual destructor slot.
  if (!get_module_prop || !sys_alloc_string_ || !sys_free_string_ || !variant_clear_ || !byte_len) {
    Fail(kArchiveLibraryLayout);
  }
  PropVariant value;
  std::memset(&value, 0, sizeof value);
  if (get_module_prop(kModulePropInterfaceType, &value) != kOk || value.vt != kVtUi4 ||
      value.ulVal != kInterfaceTypeNoVirtualDestructor) {
    Fail(kArchiveLibraryLayout);
  }
  // Its strings must be made of our wchar_t.
  Bstr probe = sys_alloc_string_(L"ab");
  if (!probe) Fail(kArchiveLibraryLayout);
  std::uint32_t bytes = byte_len(probe);
  sys_free_string_(probe);
  if (bytes != 2 * sizeof(wchar_t)) Fail(kArchiveLibraryLayout);
}

HResult SevenZipLibrary::CreateObject(const Guid& class_id, const Guid& iid, void** out) const {
  return create_object_(&class_id, &iid, out);
}

Bstr SevenZipLibrary::AllocString(const std::wstring& text) const { return sys_alloc_string_(text.c_str()); }

void SevenZipLibrary::FreeString(Bstr text) const {
  if (text) sys_free_string_(text);
}

void SevenZipLibrary::ClearVariant(PropVariant* value) const { variant_clear_(value); }

}  // namespace duvo3::sz
