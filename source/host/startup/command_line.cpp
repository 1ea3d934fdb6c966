/*
 * Turns command-line text into pieces, reads the host's prefixed options from those pieces, turns
 * them into JSON launch parameters, and detects engine subprocesses by "--type=". The pieces from
 * SplitCommandLine feed both ReadCommandOptions and MakeLaunchParams. Quotes are stripped while
 * splitting and again from each option value.
 */
#include "host/startup/command_line.h"

#include <climits>

#include <json/json.h>

#include "lib/base/text.h"

namespace duvo3 {

namespace {

bool EndsWithQuote(const std::string& piece) {
  return !piece.empty() && piece.back() == '"';
}

std::string WithoutQuotes(std::string text) {
  return ReplaceAll(text, "\"", "");
}

bool StartsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

// Folders written by hand may use either separator; the host writes "/".
std::string FolderWithSeparator(std::string value) {
  ReplaceAll(value, "\\", "/");
  if (!value.empty() && value.back() != '/') value += '/';
  return value;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string text) {
  ReplaceAll(text, "  ", " ");
  std::vector<std::string> result;
  std::string collecting;
  bool runOpen = false;
  for (const std::string& piece : SplitByChar(text, ' ')) {
    // Example: --app="/a b" splits into --app="/a and b". The first piece has one quote and does
    // not end with one, so it opens a run. The second ends with a quote and closes the run, giving
    // --app=/a b.
    size_t quoteParts = SplitByChar(piece, '"').size();
    if (!runOpen) {
      if (quoteParts == 1) {
        result.push_back(piece);
      } else if (quoteParts == 2 && !EndsWithQuote(piece)) {
        collecting = piece;
        runOpen = true;
      } else {
        // A piece with balanced quotes, or one ending in its only quote, is kept whole with its
        // quotes removed.
        result.push_back(WithoutQuotes(piece));
      }
    } else {
      collecting += ' ';
      collecting += piece;
      // Any quote in the piece, or a quote at its end, closes the run.
      if (quoteParts != 1 || EndsWithQuote(piece)) {
        result.push_back(WithoutQuotes(collecting));
        collecting.clear();
        runOpen = false;
      }
    }
  }
  // A run still open here is dropped, so a "b c yields only a.
  return result;
}

long LeadingDecimal(const std::string& text) {
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    // Saturates at LONG_MAX instead of overflowing. Reading stops at the first non-digit, so
    // "8080x1" gives 8080.
    if (value > (LONG_MAX - (c - '0')) / 10) return LONG_MAX;
    value = value * 10 + (c - '0');
  }
  return value;
}

CommandOptions ReadCommandOptions(const std::vector<std::string>& pieces) {
  CommandOptions options;
  for (const std::string& piece : pieces) {
    auto valueAfter = [&piece](const char* prefix) {
      return piece.substr(std::char_traits<char>::length(prefix));
    };
    if (StartsWith(piece, kOptionApp)) {
      options.appGiven = true;
      // Separators are turned to "/" and one trailing "/" is added, so --app=C:\x gives C:/x/.
      options.appFolder = FolderWithSeparator(WithoutQuotes(valueAfter(kOptionApp)));
    } else if (StartsWith(piece, kOptionInstall)) {
      options.installFolder = WithoutQuotes(valueAfter(kOptionInstall));
    } else if (StartsWith(piece, kOptionDvo)) {
      options.dvoPackage = WithoutQuotes(valueAfter(kOptionDvo));
    } else if (StartsWith(piece, kOptionAutorun)) {
      options.autorunGiven = true;
      options.autorunName = WithoutQuotes(valueAfter(kOptionAutorun));
    } else if (StartsWith(piece, kOptionProxy)) {
      // Quotes are not stripped here, so --proxy="80" reads as 0.
      options.proxy = LeadingDecimal(valueAfter(kOptionProxy));
    } else if (StartsWith(piece, kOptionManifest)) {
      options.manifestPath = WithoutQuotes(valueAfter(kOptionManifest));
    }
  }
  return options;
}

std::string MakeLaunchParams(const std::vector<std::string>& pieces) {
  Json::Value array(Json::arrayValue);
  // The receiver reads the text as UTF-8: bytes that are not become U+FFFD.
  for (const std::string& piece : pieces) array.append(RepairUtf8(piece));
  return JsonToText(array);
}

bool IsEngineSubProcess(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    // An argument in any position counts, the program path included.
    if (StartsWith(argument, kOptionType)) return true;
  }
  return false;
}

}  // namespace duvo3
