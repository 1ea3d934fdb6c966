// Libraries opened where they are first used instead of linked. A linked library is loaded, with
// every library it needs, into each process of the program when the process starts; each new
// window's web process paid so for libraries that most pages never use.
#pragma once

#include <initializer_list>

namespace duvo3 {

// One function to look up: its name and where its address goes.
struct LibraryFunction {
  const char* name;
  void** slot;
};

// The slot of a function pointer, for LibraryFunction.
template <typename Function>
void** FunctionSlot(Function*& pointer) {
  return reinterpret_cast<void**>(&pointer);
}

// Opens `library` (its file name with its ABI version, as the headers used describe it) and
// fills every slot with its function's address. The library stays open for the life of the
// process. When the library or one of the functions cannot be had, no slot is filled and the
// answer is false.
bool OpenLibraryFunctions(const char* library, std::initializer_list<LibraryFunction> functions);

}  // namespace duvo3
