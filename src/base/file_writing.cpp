// Writing files without following links (see file_writing.h).
#include "base/file_writing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/errors.h"

namespace orvante {

namespace {

// Read and write for the owner, read for the others: what the umask leaves of it.
constexpr mode_t NewFileMode = S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;

}  // namespace

TFileWriter::TFileWriter(const std::filesystem::path& path, TFileCreation creation,
                         const std::filesystem::path& shown)
    : shown_(shown.empty() ? path : shown) {
  // O_NOFOLLOW guards only the last path component; links among the parent folders are still
  // followed. O_CLOEXEC keeps the descriptor out of programs started later.
  const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC |
                    (creation == TFileCreation::Exclusive ? O_EXCL : O_TRUNC);
  fd_ = ::open(path.c_str(), flags, NewFileMode);
  if (fd_ < 0) Fail(errno);
}

TFileWriter::~TFileWriter() {
  if (fd_ >= 0) ::close(fd_);
}

// Takes the error number as an argument because building the message could change errno.
void TFileWriter::Fail(int error) {
  throw EInOutError("Cannot write " + shown_.string() + ": " + std::strerror(error));
}

// The system may accept only part of the text: if 4 of 10 bytes are written, the next pass sends
// the other 6. An interrupted call is retried, and a zero result is raised as a full disk so the
// loop cannot spin forever.
void TFileWriter::Write(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd_, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) Fail(errno);
    if (written == 0) Fail(ENOSPC);
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

void TFileWriter::Sync() {
  if (::fsync(fd_) != 0) Fail(errno);
}

void TFileWriter::Close() {
  const int fd = fd_;
  // Cleared before closing, so that when Fail raises, the destructor does not close the same
  // number again.
  fd_ = -1;
  if (::close(fd) != 0) Fail(errno);
}

void WriteWholeFile(const std::filesystem::path& path, std::string_view text) {
  TFileWriter file(path, TFileCreation::Truncate);
  file.Write(text);
  file.Close();
}

}  // namespace orvante
