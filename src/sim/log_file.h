// The run log: one text file per run, lines ended with CR LF and written byte for byte.
// The caller (the workflow or the command line) creates it before a run and closes it after
// the closing line; the simulation writes to it in between.
#pragma once

#include <filesystem>
#include <fstream>
#include <string_view>

namespace orvante {

class TLogFile {
 public:
  // Creates (truncates) the file at path and writes the header line.
  explicit TLogFile(const std::filesystem::path& path);
  TLogFile(const TLogFile&) = delete;
  TLogFile& operator=(const TLogFile&) = delete;

  // Writes text unchanged, then CR LF. Raises EInOutError when the file cannot be written.
  void LogLine(std::string_view text);
  // Writes the pending text through to the file on disk.
  void Flush();
  // Flushes and closes; later lines are refused.
  void Close();

  const std::filesystem::path& Path() const { return path_; }

 private:
  void Check(const char* action);

  std::filesystem::path path_;
  std::ofstream stream_;
};

inline constexpr std::string_view LogHeaderLine = "--- ORVANTE 2010 -- logfile  ";
inline constexpr std::string_view NormalClosingLine =
    " ORVANTE 2010 : simulation terminated NORMALLY !";
inline constexpr std::string_view AnomalyClosingLine =
    "ORVANTE 2010 :  simulation terminated with ANOMALY !";

}  // namespace orvante
