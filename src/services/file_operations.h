// File and process operations of the workflow: starting the external programs (the
// spreadsheet converter, the archiver, the plotter), deleting the outputs of an earlier
// run by name mask, and a character replacement for time stamps.
//
// External programs are started directly with an argument list, never through a shell,
// so a blank, a quote or a ";" in a path is just a character of one argument. Name masks
// use "*" (any run of characters) and "?" (one character) and match whole file names
// without regard to letter case ("*.XLS" matches "element-1-hydsed.xls"); they match
// regular files only, never directories.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orvante {

// Files that receive a started program's standard output and standard error; an empty
// path leaves the stream as the calling program has it. The files are created afresh.
struct TRedirection {
  std::filesystem::path StandardOutput{};
  std::filesystem::path StandardError{};
};

// Runs the program at `programPath` with `arguments` (each one argument as it stands) and
// waits for its end. A path with a directory part runs the program in that directory
// (the calling program's own working directory stays as it is); a bare name is looked up
// on PATH and runs in the current directory. Returns the program's exit status, or 128 +
// the signal number when a signal ended it. Raises EInOutError when a redirection file
// cannot be created or the program cannot be started.
int RunProgram(const std::filesystem::path& programPath, const std::vector<std::string>& arguments,
               const TRedirection& redirection = {});

// What a finished program wrote to its standard output and standard error (in the order it
// wrote them, as one text) and its exit status (128 + the signal number after a signal).
struct TProgramOutput {
  int Status = 0;
  std::string Text;
};

// Runs the program as RunProgram does, with its standard output and error read through a pipe
// instead of going to files. Raises EInOutError when it cannot be started.
TProgramOutput CaptureProgramOutput(const std::filesystem::path& programPath,
                                    const std::vector<std::string>& arguments);

// Starts the program as RunProgram does (in its own directory when the path has one) and
// returns at once, without waiting for its end; its standard input is /dev/null, its output
// goes where the calling program's goes, and its exit is collected in the background so it
// leaves no zombie. Raises EInOutError when it cannot be started.
void StartDetachedProgram(const std::filesystem::path& programPath,
                          const std::vector<std::string>& arguments);

// The names of the regular files of `directory` that match `mask`, in directory order. A
// directory that does not exist holds no file.
std::vector<std::string> MatchingFileNames(const std::filesystem::path& directory,
                                           std::string_view mask);

// True when no regular file of `directory` matches `mask` (also when the directory does
// not exist).
bool NoFileMatches(const std::filesystem::path& directory, std::string_view mask);

// `text` with every character `from` replaced by `to`.
std::string ReplaceChar(std::string_view text, char from, char to);

// True when the whole of `name` matches `mask` ("*" and "?", letter case ignored).
bool MatchesMask(std::string_view name, std::string_view mask);

}  // namespace orvante
