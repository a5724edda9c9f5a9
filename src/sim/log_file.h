// The run log: one text file per run, lines ended with CR LF and written byte for byte, or,
// for runs that write no files, the same lines kept in memory only. Every line written is also
// kept in memory (Lines()), so that a caller can show the log's error lines after a run.
// The caller (the workflow or the command line) creates it before a run and closes it after
// the closing line; the simulation writes to it in between.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace orvante {

class TLogFile {
 public:
  // Creates (truncates) the file at path and writes the header line.
  explicit TLogFile(const std::filesystem::path& path);
  // A log kept in memory only (no file); it still starts with the header line.
  TLogFile();
  TLogFile(const TLogFile&) = delete;
  TLogFile& operator=(const TLogFile&) = delete;

  // Writes text unchanged, then CR LF. Raises EInOutError when the file cannot be written.
  void LogLine(std::string_view text);
  // Writes the pending text through to the file on disk.
  void Flush();
  // Flushes and closes; later lines are refused.
  void Close();

  const std::filesystem::path& Path() const { return path_; }  // empty for a memory log
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  void Check(const char* action);

  std::filesystem::path path_;
  std::ofstream stream_;
  std::vector<std::string> lines_;
  bool open_ = true;
};

inline constexpr std::string_view LogHeaderLine = "--- ORVANTE 2010 -- logfile  ";
inline constexpr std::string_view NormalClosingLine =
    " ORVANTE 2010 : simulation terminated NORMALLY !";
inline constexpr std::string_view AnomalyClosingLine =
    "ORVANTE 2010 :  simulation terminated with ANOMALY !";

}  // namespace orvante
