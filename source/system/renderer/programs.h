// Starting programs, documents and URLs for scripts. A program gets its arguments as an
// argument vector read like a shell command line, but no shell ever runs, so quotes group
// words and everything else (";", "$", "|") reaches the program as text. Results follow the
// Windows shell: above 32 when started, otherwise one of its error codes; -1 when there was
// nothing to start.
#pragma once

#include <string>

namespace duvo3 {

// Windows shell result codes.
inline constexpr int kShellOutOfResources = 0;
inline constexpr int kShellFileNotFound = 2;    // ERROR_FILE_NOT_FOUND
inline constexpr int kShellPathNotFound = 3;    // ERROR_PATH_NOT_FOUND
inline constexpr int kShellAccessDenied = 5;    // SE_ERR_ACCESSDENIED
inline constexpr int kShellBadFormat = 11;      // ERROR_BAD_FORMAT
inline constexpr int kShellNoAssociation = 31;  // SE_ERR_NOASSOC
inline constexpr int kShellStarted = 42;        // any value above 32 means success

// Starts `file` with `parameters`, running in `folder` (when empty: the file's folder, when the
// file text holds a '/' after its first character; otherwise this process's folder). An
// executable file, or a program found on PATH, is started detached; a document, folder or URL
// opens with the desktop's default handler. Verb and file are trimmed of blanks; either empty
// gives -1. `show` (a Windows show command) matters for a started program only: hide (0),
// minimise (2, 6, 7, 11) and maximise (3) are given to the first top-level window it maps
// within a few seconds, watched for on the main loop. Sleeps `waitMs` afterwards when positive.
int ShellExecuteFile(std::string verb, std::string file, const std::string& parameters, std::string folder,
                     int show, int waitMs);

// Starts a whole command line: its first word is the program (or document), run in the
// program's folder; the other words are its arguments; `show` as for ShellExecuteFile. Sleeps
// 100 ms afterwards when `pause`.
int RunProgram(std::string command, int show, bool pause);

}  // namespace duvo3
