// Stand-ins for archive libraries we must refuse: built three ways by the test CMakeLists.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>

extern "C" {

#ifndef FAKE_WITHOUT_CREATE_OBJECT
std::int32_t CreateObject(const void*, const void*, void** out) {
  *out = nullptr;
  return static_cast<std::int32_t>(0x80004005u);
}
#endif

#ifdef FAKE_INTERFACE_TYPE
// Reports the interface type of builds whose base interface has a virtual destructor.
std::int32_t GetModuleProp(std::uint32_t, void* value) {
  std::memset(value, 0, 16);
  const std::uint16_t vt = 19;
  const std::uint32_t type = FAKE_INTERFACE_TYPE;
  std::memcpy(value, &vt, sizeof vt);
  std::memcpy(static_cast<char*>(value) + 8, &type, sizeof type);
  return 0;
}
#endif

wchar_t* SysAllocString(const wchar_t* text) {
  std::size_t length = std::wcslen(text);
  auto* block = static_cast<std::uint32_t*>(std::malloc(sizeof(std::uint32_t) + (length + 1) * sizeof(wchar_t)));
  block[0] = static_cast<std::uint32_t>(length * sizeof(wchar_t));
  auto* result = reinterpret_cast<wchar_t*>(block + 1);
  std::wmemcpy(result, text, length + 1);
  return result;
}
void SysFreeString(wchar_t* text) {
  if (text) std::free(reinterpret_cast<std::uint32_t*>(text) - 1);
}
std::uint32_t SysStringByteLen(wchar_t* text) { return reinterpret_cast<std::uint32_t*>(text)[-1]; }
std::int32_t VariantClear(void* value) {
  std::memset(value, 0, 16);
  return 0;
}

}  // extern "C"
