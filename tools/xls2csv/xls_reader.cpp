// The first worksheet of an .xls workbook (Excel 97-2003, BIFF 2 to 8) read with FreeXL.
// Integer and real cells become numbers; text cells and the date, date-time and time cells
// (which FreeXL gives as "YYYY-MM-DD", "YYYY-MM-DD hh:mm:ss" and "hh:mm:ss") become texts.
//
// FreeXL 1.0.6 trusts the lengths written in the file: a directory entry whose name length
// exceeds its 64 bytes makes it read beyond its buffer, a crafted sheet size makes it
// allocate gigabytes, and a failed open leaks its buffers. So the lengths FreeXL trusts
// first are checked here, and the workbook is read in a child process with limited memory
// and processor time, which hands back the converted lines through a pipe: whatever the
// file does to FreeXL stays in the child, which ends and takes its leaks with it.
// The fuzzing build reads in the child too: FreeXL itself crashes on some damaged workbooks
// (a read beyond its buffer within seconds of fuzzing), which the child contains.
#include <freexl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "base/visible_text.h"
#include "sheet_readers.h"
#include "spreadsheet.h"

namespace orvante::sheet {

namespace {

std::string FreeXlCause(int code) {
  switch (code) {
    case FREEXL_FILE_NOT_FOUND:
      return "cannot open the file";
    case FREEXL_INSUFFICIENT_MEMORY:
      return "not enough memory to read the workbook";
    case FREEXL_INVALID_CHARACTER:
    case FREEXL_UNSUPPORTED_CHARSET:
      return "damaged .xls workbook: a text is not in the workbook's character set";
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
      return "an OLE2 compound file without an Excel workbook";
    case FREEXL_BIFF_ILLEGAL_SHEET_INDEX:
      return "the workbook has no worksheet";
    case FREEXL_CFBF_READ_ERROR:
    case FREEXL_CFBF_SEEK_ERROR:
      return "damaged .xls workbook: the file is truncated or corrupt";
    case FREEXL_CRAFTED_FILE:
      return "damaged .xls workbook (severely corrupted structure)";
    default:
      return "damaged .xls workbook (FreeXL error " + std::to_string(code) + ")";
  }
}

// Closes the FreeXL handle on every way out, as FreeXL asks even after a failed open.
class TXlsHandle {
 public:
  ~TXlsHandle() {
    if (handle != nullptr) freexl_close(handle);
  }
  const void* handle = nullptr;
};

// Whether AddressSanitizer or ThreadSanitizer is built in (GCC and clang spell it apart).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool UnderSanitizer = true;
#elif defined(__has_feature)
constexpr bool UnderSanitizer = __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
constexpr bool UnderSanitizer = false;
#endif

// Memory and processor time the child may use on top of what it shares with the caller, and
// the time the caller waits for its answer before it ends the child (a child that waits on
// something forever uses no processor time).
constexpr rlim_t ChildMemoryBytes = 192u << 20;
constexpr rlim_t ChildSeconds = 10;
constexpr int ChildWaitMilliseconds = 3 * 1000 * static_cast<int>(ChildSeconds);

// A little-endian unsigned integer of `bytes` bytes at offset `at` of the file.
std::uint32_t LittleEndian(const std::string& content, std::size_t at, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(content[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

// Refuses a compound file whose first directory sector, the one FreeXL scans for the
// workbook, holds an entry name longer than the 64 bytes an entry has room for.
void CheckDirectoryNames(const std::filesystem::path& path, const std::string& content) {
  constexpr std::size_t headerBytes = 512;
  constexpr std::size_t entryBytes = 128;
  constexpr std::size_t nameBytes = 64;      // UTF-16 name, its length in the 2 bytes after it
  if (content.size() < headerBytes) return;  // FreeXL refuses a truncated header itself
  const std::uint32_t sectorShift = LittleEndian(content, 0x1E, 2);
  if (sectorShift != 9 && sectorShift != 12) return;  // refused by FreeXL as well
  const std::uint64_t sectorBytes = std::uint64_t{1} << sectorShift;
  const std::uint64_t start = (std::uint64_t{LittleEndian(content, 0x30, 4)} + 1) * sectorBytes;
  for (std::uint64_t entry = start;
       entry + entryBytes <= std::min<std::uint64_t>(start + sectorBytes, content.size());
       entry += entryBytes) {
    const std::uint32_t nameLength = LittleEndian(content, entry + nameBytes, 2);
    if (nameLength > nameBytes) {
      throw ESpreadsheetError(path, "damaged .xls workbook: a directory entry gives a name of " +
                                        std::to_string(nameLength) + " bytes, more than its " +
                                        std::to_string(nameBytes));
    }
  }
}

// Reads the first worksheet with FreeXL into sheet (in the child).
void ReadWithFreeXl(const std::filesystem::path& path, TSheetText& sheet) {
  TXlsHandle xls;
  const auto check = [&path](int code) {
    if (code != FREEXL_OK) throw ESpreadsheetError(path, FreeXlCause(code));
  };
  check(freexl_open(path.c_str(), &xls.handle));
  if (xls.handle == nullptr) {
    // FreeXL allocates every sheet's cells while it opens the workbook and reports a
    // failed allocation as a success without a handle
    throw ESpreadsheetError(path, "the workbook's sheets cannot be read within " +
                                      std::to_string(ChildMemoryBytes >> 20) +
                                      " MB of memory (a damaged sheet size?)");
  }

  unsigned int protection = 0;
  check(freexl_get_info(xls.handle, FREEXL_BIFF_PASSWORD, &protection));
  if (protection == FREEXL_BIFF_OBFUSCATED) {
    throw ESpreadsheetError(path, "the workbook is password-protected");
  }
  check(freexl_select_active_worksheet(xls.handle, 0));
  unsigned int rowCount = 0;
  unsigned short columnCount = 0;
  check(freexl_worksheet_dimensions(xls.handle, &rowCount, &columnCount));

  for (unsigned int row = 0; row < rowCount; ++row) {
    for (unsigned short column = 0; column < columnCount; ++column) {
      FreeXL_CellValue cell;
      check(freexl_get_cell_value(xls.handle, row, column, &cell));
      switch (cell.type) {
        case FREEXL_CELL_INT:
          sheet.SetNumber(row, column, cell.value.int_value);
          break;
        case FREEXL_CELL_DOUBLE:
          sheet.SetNumber(row, column, cell.value.double_value);
          break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
          sheet.SetText(row, column, cell.value.text_value);
          break;
        default:  // FREEXL_CELL_NULL: an empty cell
          break;
      }
    }
  }
}

// Limits the child: address space grows by at most ChildMemoryBytes (not under the
// sanitizers, whose shadow memory needs terabytes of address space), processor time to
// ChildSeconds (then SIGXCPU ends it).
void LimitChild() {
  if (!UnderSanitizer) {
    std::size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t memory =
        static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) +
        ChildMemoryBytes;
    rlimit current{};
    if (::getrlimit(RLIMIT_AS, &current) == 0 && memory < current.rlim_cur) {
      const rlimit limit{memory, current.rlim_max};
      ::setrlimit(RLIMIT_AS, &limit);
    }
  }
  const rlimit seconds{ChildSeconds, ChildSeconds + 1};
  ::setrlimit(RLIMIT_CPU, &seconds);
}

void WriteAll(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t count = ::write(fd, text.data() + done, text.size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    done += static_cast<std::size_t>(count);
  }
}

// The child: converts the workbook and writes "L" and the lines, each ended by a line feed,
// or "E" and the cause of the failure; never returns.
[[noreturn]] void RunChild(const std::filesystem::path& path, int fd) {
  LimitChild();
  std::string reply;
  try {
    TSheetText sheet(path);
    ReadWithFreeXl(path, sheet);
    reply = "L";
    for (const std::string& line : sheet.Lines()) reply += line + '\n';
  } catch (const std::bad_alloc&) {
    reply = "Enot enough memory to read the workbook (the limit is " +
            std::to_string(ChildMemoryBytes >> 20) + " MB)";
  } catch (const std::exception& error) {
    const std::string prefix = VisibleText(path.string()) + ": ";
    const std::string text = error.what();
    reply = "E" + (text.rfind(prefix, 0) == 0 ? text.substr(prefix.size()) : text);
  }
  WriteAll(fd, reply);
  ::_exit(0);
}

// How the child's reply ended.
enum class TReplyEnd { Complete, WaitedOut, TooLong };

// Reads the child's reply from `fd` until the child closes it, for at most
// ChildWaitMilliseconds and MaxSheetTextBytes (and the reply's kind letter): no sheet converts
// to more, so a longer reply comes from a reader gone wrong and is not held.
TReplyEnd ReadReply(int fd, std::string& reply) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(ChildWaitMilliseconds);
  char buffer[65536];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return TReplyEnd::WaitedOut;
    pollfd wait{fd, POLLIN, 0};
    const int ready = ::poll(&wait, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return TReplyEnd::WaitedOut;
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return TReplyEnd::Complete;
    if (reply.size() + static_cast<std::size_t>(count) > MaxSheetTextBytes + 1) {
      return TReplyEnd::TooLong;
    }
    reply.append(buffer, static_cast<std::size_t>(count));
  }
}

// The cause of a child's end without a reply; `end` says how its reply ended.
std::string ChildFailure(int status, TReplyEnd end) {
  if (end == TReplyEnd::WaitedOut) {
    return "damaged .xls workbook: the reader gave no answer within " +
           std::to_string(ChildWaitMilliseconds / 1000) + " s";
  }
  if (end == TReplyEnd::TooLong) {
    return "damaged .xls workbook: the reader's answer is longer than the " +
           std::to_string(MaxSheetTextBytes) + " bytes of any converted sheet";
  }
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) {
    return "damaged .xls workbook: reading it took more than " + std::to_string(ChildSeconds) +
           " s of processor time";
  }
  if (WIFSIGNALED(status)) {
    return "damaged .xls workbook: the reader stopped on signal " +
           std::to_string(WTERMSIG(status)) + " (" + ::strsignal(WTERMSIG(status)) + ")";
  }
  return "damaged .xls workbook: the reader ended without a result (status " +
         std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
}

}  // namespace

std::vector<std::string> ReadXls(const std::filesystem::path& path, const std::string& content) {
  CheckDirectoryNames(path, content);
  int fds[2];
  if (::pipe(fds) != 0) {
    throw ESpreadsheetError(path,
                            std::string("cannot start the .xls reader: ") + std::strerror(errno));
  }
  const pid_t child = ::fork();
  if (child < 0) {
    const int error = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    throw ESpreadsheetError(path,
                            std::string("cannot start the .xls reader: ") + std::strerror(error));
  }
  if (child == 0) {
    ::close(fds[0]);
    RunChild(path, fds[1]);
  }
  ::close(fds[1]);
  std::string reply;
  const TReplyEnd end = ReadReply(fds[0], reply);
  const bool answered = end == TReplyEnd::Complete;
  ::close(fds[0]);
  if (!answered) ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  const bool finished = answered && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!finished || reply.empty()) throw ESpreadsheetError(path, ChildFailure(status, end));
  if (reply[0] == 'E') throw ESpreadsheetError(path, reply.substr(1));
  std::vector<std::string> lines;
  std::size_t start = 1;
  for (std::size_t end = reply.find('\n', start); end != std::string::npos;
       start = end + 1, end = reply.find('\n', start)) {
    lines.push_back(reply.substr(start, end - start));
  }
  return lines;
}

}  // namespace orvante::sheet
