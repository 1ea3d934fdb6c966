// Reads arbitrary bytes as an INI file. A value read through a buffer of some size is valid
// UTF-8, holds fewer characters than the buffer and is the start of the whole value; the
// section and key looked up are taken from the input's first line ("section key").
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ini/ini_document.h"
#include "platform/ini/ini_reader.h"
#include "fuzz_file.h"

namespace {

void CheckValue(const std::string& path, const std::string& section, const std::string& key) {
  const std::string whole =
      duvo3::ReadIniValue(path, section, key, "fallback  ", duvo3::kIniWholeValue);
  if (!g_utf8_validate(whole.data(), static_cast<gssize>(whole.size()), nullptr)) std::abort();
  for (const std::size_t chars : {0, 1, 2, 5}) {
    const std::string cut = duvo3::ReadIniValue(path, section, key, "fallback  ", chars);
    const glong count = g_utf8_strlen(cut.data(), static_cast<gssize>(cut.size()));
    if (cut.compare(0, cut.size(), whole, 0, cut.size()) != 0 ||
        static_cast<std::size_t>(count) + (chars == 0 ? 0 : 1) > chars) {
      std::abort();
    }
  }
  (void)duvo3::ReadIniInt(path, section, key, 7);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(bytes), size);
  const std::string firstLine = text.substr(0, text.find('\n'));
  const std::size_t blank = firstLine.find(' ');
  const std::string section = firstLine.substr(0, blank);
  const std::string key = blank == std::string::npos ? std::string() : firstLine.substr(blank + 1);

  (void)duvo3::IniDocument::Parse(text).Find(section, key);
  const std::string& path = duvo3::fuzz::FileWith(text);
  CheckValue(path, section, key);
  CheckValue(path, "global", "dllpath");
  return 0;
}
