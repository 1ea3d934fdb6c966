// The host's command line: the splitter for command-line texts, the options and the launch
// parameters handed to scripts and to a running instance.
#pragma once

#include <string>
#include <vector>

namespace duvo3 {

inline constexpr const char* kOptionApp = "--app=";
inline constexpr const char* kOptionInstall = "--install=";
inline constexpr const char* kOptionDvo = "--dvo=";
inline constexpr const char* kOptionAutorun = "--autorun=";
inline constexpr const char* kOptionProxy = "--proxy=";
inline constexpr const char* kOptionManifest = "--manifest=";
inline constexpr const char* kOptionType = "--type=";

struct CommandOptions {
  bool appGiven = false;
  std::string appFolder;  // with a trailing "/" when not empty
  std::string installFolder;
  std::string dvoPackage;
  bool autorunGiven = false;
  std::string autorunName;
  long proxy = 0;
  std::string manifestPath;
};

// Splits one command-line text into pieces: blanks separate, a double-quoted run with blanks
// is one piece without its quotes, and an unterminated quoted run is dropped with the rest.
std::vector<std::string> SplitCommandLine(std::string text);

// Reads the options from the pieces (the program path among them is ignored). A piece is
// taken by the first prefix it starts with; a later occurrence of an option wins.
CommandOptions ReadCommandOptions(const std::vector<std::string>& pieces);

// The compact JSON array of the pieces; "[]" for none.
std::string MakeLaunchParams(const std::vector<std::string>& pieces);

// True when an argument starts with "--type=": the process serves the browser engine.
bool IsEngineSubProcess(const std::vector<std::string>& arguments);

// The decimal value of the leading digits; anything else counts as 0.
long LeadingDecimal(const std::string& text);

}  // namespace duvo3
