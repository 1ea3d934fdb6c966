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

// What the library tells of each of its formats, and its answers.
constexpr PropId kHandlerPropClassId = 1;
constexpr PropId kHandlerPropFlags = 11;
constexpr std::uint32_t kFormatFindsSignature = 1u << 3;
constexpr std::uint32_t kIsArcNo = 0;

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
    // The format table and its quick checks: optional, a library without them opens every file
    // with the handler itself.
    get_number_of_formats_ = reinterpret_cast<GetNumberOfFormatsFn>(dlsym(handle_, "GetNumberOfFormats"));
    get_handler_property_ = reinterpret_cast<GetHandlerPropertyFn>(dlsym(handle_, "GetHandlerProperty2"));
    get_is_arc_ = reinterpret_cast<GetIsArcFn>(dlsym(handle_, "GetIsArc"));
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

bool SevenZipLibrary::HeadMayBeArchive(const Guid& class_id, const std::uint8_t* head, std::size_t size) const {
  std::uint32_t count = 0;
  if (!get_number_of_formats_ || !get_handler_property_ || !get_is_arc_ || get_number_of_formats_(&count) != kOk) {
    return true;
  }
  for (std::uint32_t index = 0; index < count; ++index) {
    PropVariant value;
    std::memset(&value, 0, sizeof value);
    // The class id comes as a string of its 16 bytes.
    const bool same = get_handler_property_(index, kHandlerPropClassId, &value) == kOk && value.vt == kVtBstr &&
                      value.bstrVal && std::memcmp(value.bstrVal, &class_id, sizeof class_id) == 0;
    ClearVariant(&value);
    if (!same) continue;
    const bool finds = get_handler_property_(index, kHandlerPropFlags, &value) == kOk && value.vt == kVtUi4 &&
                       (value.ulVal & kFormatFindsSignature) != 0;
    ClearVariant(&value);
    IsArcFn is_arc = nullptr;
    if (finds || get_is_arc_(index, &is_arc) != kOk || !is_arc) return true;
    return is_arc(head, size) != kIsArcNo;
  }
  return true;
}

}  // namespace duvo3::sz
