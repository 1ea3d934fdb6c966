// Stands in for the host program in the launcher's tests: writes its arguments, program path
// first, NUL-separated, to the file that DUVO3_FAKE_HOST_RECORD names, and exits.
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  const char* record = std::getenv("DUVO3_FAKE_HOST_RECORD");
  if (record == nullptr || *record == '\0') return 1;
  std::string content;
  for (int i = 0; i < argc; ++i) {
    content += argv[i];
    content.push_back('\0');
  }
  // Written under another name first, so a reader never sees half a record.
  std::string temporary = std::string(record) + ".part";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) return 1;
  std::fwrite(content.data(), 1, content.size(), file);
  std::fclose(file);
  return std::rename(temporary.c_str(), record) == 0 ? 0 : 1;
}
