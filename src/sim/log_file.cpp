// The run log file.
#include "sim/log_file.h"

#include <cerrno>
#include <cstring>

#include "base/errors.h"

namespace orvante {

TLogFile::TLogFile(const std::filesystem::path& path) : path_(path) {
  stream_.open(path, std::ios::binary | std::ios::trunc);
  if (!stream_) {
    throw EInOutError("Cannot create log file " + path.string() + ": " + std::strerror(errno));
  }
  LogLine(LogHeaderLine);
}

TLogFile::TLogFile() {
  LogLine(LogHeaderLine);
}

void TLogFile::LogLine(std::string_view text) {
  if (!open_) throw EInOutError("Log file " + path_.string() + " is closed");
  // The line joins Lines() before the file is touched, so a failed write still leaves it there for
  // the caller; a memory log, whose path is empty, ends here.
  lines_.emplace_back(text);
  if (path_.empty()) return;
  errno = 0;
  stream_.write(text.data(), static_cast<std::streamsize>(text.size()));
  stream_.write("\r\n", 2);
  Check("write");
}

void TLogFile::Flush() {
  if (!stream_.is_open()) return;
  errno = 0;
  stream_.flush();
  Check("write");
}

void TLogFile::Close() {
  // Cleared before the flush, so LogLine refuses further lines even when the flush throws; a
  // repeated call after a successful close returns at the next test.
  open_ = false;
  if (!stream_.is_open()) return;
  errno = 0;
  stream_.flush();
  Check("write");
  stream_.close();
}

void TLogFile::Check(const char* action) {
  if (!stream_) {
    // The system's reason (a full disk) when the failed call left one; errno was cleared
    // before it.
    const int error = errno;
    // Stream error states persist: without this reset, later writes would fail without being
    // attempted.
    stream_.clear();
    throw EInOutError(std::string("Cannot ") + action + " log file " + path_.string() +
                      (error != 0 ? std::string(": ") + std::strerror(error) : std::string()));
  }
}

}  // namespace orvante
