// Writing a file without following a link of its name and with the system's reason when it
// fails (a full disk: "No space left on device"). Output folders can hold links that someone
// else planted; a write through one would overwrite the link's target, so every file this
// program writes into a folder is opened with O_NOFOLLOW.
#pragma once

#include <filesystem>
#include <string_view>

namespace orvante {

// How TFileWriter opens its file.
enum class TFileCreation {
  Truncate,   // created, or an earlier file of the name emptied
  Exclusive,  // created; an earlier file (or link) of the name is an error
};

// A file open for writing. Every failure raises EInOutError "Cannot write <shown>: <cause>" with
// the system's text for errno (shown: path unless given); a link of the name is refused ("Too
// many levels of symbolic links"), never followed.
class TFileWriter {
 public:
  TFileWriter(const std::filesystem::path& path, TFileCreation creation,
              const std::filesystem::path& shown = {});
  ~TFileWriter();  // closes the file when Close was not called (errors ignored)
  TFileWriter(const TFileWriter&) = delete;
  TFileWriter& operator=(const TFileWriter&) = delete;

  void Write(std::string_view text);
  // Waits until the file's content is on the disk (fsync).
  void Sync();
  void Close();

 private:
  [[noreturn]] void Fail(int error);
  std::filesystem::path shown_;
  int fd_ = -1;
};

// Writes text as the whole content of path (TFileWriter with TFileCreation::Truncate).
void WriteWholeFile(const std::filesystem::path& path, std::string_view text);

}  // namespace orvante
