// Our own declarations of the archive library's object interfaces.
//
// The library speaks a COM-like binary interface: objects are C++ classes whose first word is a
// table of virtual functions, in the order the library publishes. These declarations repeat that
// order and those argument types, nothing more. They describe the library's non-Windows build
// as of its version 23 and later:
//   - the base interface has exactly QueryInterface, AddRef and Release (no virtual destructor
//     slot, unlike older builds for this platform);
//   - results are 32-bit, strings are wchar_t (32-bit here) allocated by the library's own
//     string allocator, and property values are 16-byte variant records.
// SevenZipLibrary checks at load time that the library it found is of this kind.
#pragma once

#include <cstdint>
#include <cstring>

namespace duvo3::sz {

using HResult = std::int32_t;
using PropId = std::uint32_t;
using VarType = std::uint16_t;
using Bstr = wchar_t*;

inline constexpr HResult kOk = 0;
inline constexpr HResult kFalse = 1;
inline constexpr HResult kNotImpl = static_cast<HResult>(0x80004001u);
inline constexpr HResult kNoInterface = static_cast<HResult>(0x80004002u);
inline constexpr HResult kAbort = static_cast<HResult>(0x80004004u);
inline constexpr HResult kFail = static_cast<HResult>(0x80004005u);
inline constexpr HResult kOutOfMemory = static_cast<HResult>(0x8007000Eu);
inline constexpr HResult kInvalidArg = static_cast<HResult>(0x80070057u);

// The failure code for an operating-system error number, in the library's convention.
inline HResult HResultFromErrno(int error) {
  return error == 0 ? kFail : static_cast<HResult>(0x80070000u | (static_cast<std::uint32_t>(error) & 0xFFFFu));
}

struct Guid {
  std::uint32_t data1;
  std::uint16_t data2;
  std::uint16_t data3;
  std::uint8_t data4[8];
};
static_assert(sizeof(Guid) == 16);

inline bool operator==(const Guid& a, const Guid& b) { return std::memcmp(&a, &b, sizeof(Guid)) == 0; }

// Windows file time: 100-nanosecond intervals since 1601-01-01 UTC.
struct FileTime {
  std::uint32_t low;
  std::uint32_t high;
};

// Variant types the client reads or writes.
inline constexpr VarType kVtEmpty = 0;
inline constexpr VarType kVtBstr = 8;
inline constexpr VarType kVtBool = 11;
inline constexpr VarType kVtUi1 = 17;
inline constexpr VarType kVtUi2 = 18;
inline constexpr VarType kVtUi4 = 19;
inline constexpr VarType kVtUi8 = 21;
inline constexpr VarType kVtFileTime = 64;

inline constexpr std::int16_t kVariantTrue = -1;
inline constexpr std::int16_t kVariantFalse = 0;

struct PropVariant {
  VarType vt;
  std::uint16_t reserved1;
  std::uint16_t reserved2;
  std::uint16_t reserved3;
  union {
    std::int16_t boolVal;
    std::uint8_t bVal;
    std::uint16_t uiVal;
    std::uint32_t ulVal;
    std::uint64_t uhVal;
    FileTime filetime;
    Bstr bstrVal;
  };
};
static_assert(sizeof(PropVariant) == 16);

// Item property ids.
inline constexpr PropId kpidPath = 3;
inline constexpr PropId kpidIsDir = 6;
inline constexpr PropId kpidSize = 7;
inline constexpr PropId kpidAttrib = 9;
inline constexpr PropId kpidCTime = 10;
inline constexpr PropId kpidATime = 11;
inline constexpr PropId kpidMTime = 12;
inline constexpr PropId kpidEncrypted = 15;
inline constexpr PropId kpidIsAnti = 21;

// Extraction ask modes and operation results.
inline constexpr std::int32_t kAskExtract = 0;
inline constexpr std::int32_t kAskTest = 1;
inline constexpr std::int32_t kAskSkip = 2;

// Interface ids: {23170F69-40C1-278A-0000-00gg00ii0000} with group gg and interface ii.
constexpr Guid MakeInterfaceId(std::uint8_t group, std::uint8_t id) {
  return Guid{0x23170F69u, 0x40C1u, 0x278Au, {0x00, 0x00, 0x00, group, 0x00, id, 0x00, 0x00}};
}

inline constexpr Guid kIidUnknown = {0x00000000u, 0x0000u, 0x0000u, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr Guid kIidSequentialInStream = MakeInterfaceId(0x03, 0x01);
inline constexpr Guid kIidSequentialOutStream = MakeInterfaceId(0x03, 0x02);
inline constexpr Guid kIidInStream = MakeInterfaceId(0x03, 0x03);
inline constexpr Guid kIidOutStream = MakeInterfaceId(0x03, 0x04);
inline constexpr Guid kIidStreamGetSize = MakeInterfaceId(0x03, 0x06);
inline constexpr Guid kIidProgress = MakeInterfaceId(0x00, 0x05);
inline constexpr Guid kIidCryptoGetTextPassword = MakeInterfaceId(0x05, 0x10);
inline constexpr Guid kIidCryptoGetTextPassword2 = MakeInterfaceId(0x05, 0x11);
inline constexpr Guid kIidArchiveOpenCallback = MakeInterfaceId(0x06, 0x10);
inline constexpr Guid kIidArchiveExtractCallback = MakeInterfaceId(0x06, 0x20);
inline constexpr Guid kIidInArchive = MakeInterfaceId(0x06, 0x60);
inline constexpr Guid kIidArchiveUpdateCallback = MakeInterfaceId(0x06, 0x80);
inline constexpr Guid kIidArchiveUpdateCallback2 = MakeInterfaceId(0x06, 0x82);
inline constexpr Guid kIidOutArchive = MakeInterfaceId(0x06, 0xA0);

// ---- Interfaces, methods in the library's published order ----

struct IUnknownIface {
  virtual HResult QueryInterface(const Guid& iid, void** out) = 0;
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;
};

struct ISequentialInStream : IUnknownIface {
  virtual HResult Read(void* data, std::uint32_t size, std::uint32_t* processed) = 0;
};

struct ISequentialOutStream : IUnknownIface {
  virtual HResult Write(const void* data, std::uint32_t size, std::uint32_t* processed) = 0;
};

// Seek origins: 0 from the start, 1 from the current position, 2 from the end.
struct IInStream : ISequentialInStream {
  virtual HResult Seek(std::int64_t offset, std::uint32_t origin, std::uint64_t* new_position) = 0;
};

struct IOutStream : ISequentialOutStream {
  virtual HResult Seek(std::int64_t offset, std::uint32_t origin, std::uint64_t* new_position) = 0;
  virtual HResult SetSize(std::uint64_t size) = 0;
};

struct IStreamGetSize : IUnknownIface {
  virtual HResult GetSize(std::uint64_t* size) = 0;
};

struct IProgress : IUnknownIface {
  virtual HResult SetTotal(std::uint64_t total) = 0;
  virtual HResult SetCompleted(const std::uint64_t* completed) = 0;
};

struct ICryptoGetTextPassword : IUnknownIface {
  virtual HResult CryptoGetTextPassword(Bstr* password) = 0;
};

struct ICryptoGetTextPassword2 : IUnknownIface {
  virtual HResult CryptoGetTextPassword2(std::int32_t* password_defined, Bstr* password) = 0;
};

struct IArchiveOpenCallback : IUnknownIface {
  virtual HResult SetTotal(const std::uint64_t* files, const std::uint64_t* bytes) = 0;
  virtual HResult SetCompleted(const std::uint64_t* files, const std::uint64_t* bytes) = 0;
};

struct IArchiveExtractCallback : IProgress {
  virtual HResult GetStream(std::uint32_t index, ISequentialOutStream** out, std::int32_t ask_mode) = 0;
  virtual HResult PrepareOperation(std::int32_t ask_mode) = 0;
  virtual HResult SetOperationResult(std::int32_t result) = 0;
};

struct IInArchive : IUnknownIface {
  virtual HResult Open(IInStream* stream, const std::uint64_t* max_check_start, IArchiveOpenCallback* callback) = 0;
  virtual HResult Close() = 0;
  virtual HResult GetNumberOfItems(std::uint32_t* count) = 0;
  virtual HResult GetProperty(std::uint32_t index, PropId prop, PropVariant* value) = 0;
  virtual HResult Extract(const std::uint32_t* indices, std::uint32_t count, std::int32_t test_mode,
                          IArchiveExtractCallback* callback) = 0;
  virtual HResult GetArchiveProperty(PropId prop, PropVariant* value) = 0;
  virtual HResult GetNumberOfProperties(std::uint32_t* count) = 0;
  virtual HResult GetPropertyInfo(std::uint32_t index, Bstr* name, PropId* prop, VarType* type) = 0;
  virtual HResult GetNumberOfArchiveProperties(std::uint32_t* count) = 0;
  virtual HResult GetArchivePropertyInfo(std::uint32_t index, Bstr* name, PropId* prop, VarType* type) = 0;
};

struct IArchiveUpdateCallback : IProgress {
  virtual HResult GetUpdateItemInfo(std::uint32_t index, std::int32_t* new_data, std::int32_t* new_props,
                                    std::uint32_t* index_in_archive) = 0;
  virtual HResult GetProperty(std::uint32_t index, PropId prop, PropVariant* value) = 0;
  virtual HResult GetStream(std::uint32_t index, ISequentialInStream** stream) = 0;
  virtual HResult SetOperationResult(std::int32_t result) = 0;
};

struct IArchiveUpdateCallback2 : IArchiveUpdateCallback {
  virtual HResult GetVolumeSize(std::uint32_t index, std::uint64_t* size) = 0;
  virtual HResult GetVolumeStream(std::uint32_t index, ISequentialOutStream** stream) = 0;
};

struct IOutArchive : IUnknownIface {
  virtual HResult UpdateItems(ISequentialOutStream* stream, std::uint32_t count, IArchiveUpdateCallback* callback) = 0;
  virtual HResult GetFileTimeType(std::uint32_t* type) = 0;
};

}  // namespace duvo3::sz
