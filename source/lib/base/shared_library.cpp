#include "lib/base/shared_library.h"

#include <dlfcn.h>

#include <vector>

namespace duvo3 {

bool OpenLibraryFunctions(const char* library, std::initializer_list<LibraryFunction> functions) {
  // A library opened once more costs only a count; it is never closed, as what it made (handles,
  // connections' extension data) may live as long as the process.
  void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return false;
  std::vector<void*> found;
  for (const LibraryFunction& function : functions) {
    void* address = dlsym(handle, function.name);
    if (address == nullptr) return false;
    found.push_back(address);
  }
  // Filled only when all were found: a caller never works half way with a library that lacks one.
  std::size_t index = 0;
  for (const LibraryFunction& function : functions) *function.slot = found[index++];
  return true;
}

}  // namespace duvo3
