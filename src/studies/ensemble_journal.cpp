// Writing and reading the journal of an ensemble.
#include "studies/ensemble_journal.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>

#include "base/errors.h"
#include "reports/scriptable_outputs.h"

namespace orvante {

namespace {

// Starts the first line, directly before the identity. Changing this text makes ReadJournal refuse
// journals written with the old one.
constexpr const char* JournalMagic = "orvante ensemble journal 1 ";

// The reason comes from errno, so nothing that may change it should run between the failing call
// and this one.
[[noreturn]] void ThrowWriteError(const std::filesystem::path& path) {
  throw EInOutError("Cannot write the ensemble journal " + path.string() + ": " +
                    std::generic_category().message(errno));
}

std::string ReadAll(const std::filesystem::path& path, const char* what) {
  // Binary mode keeps offsets in the text equal to offsets in the file, which CompleteBytes
  // depends on.
  std::ifstream file(path, std::ios::binary);
  if (!file) throw EInOutError("Cannot read " + std::string(what) + " " + path.string());
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

std::string FileFingerprint(const std::filesystem::path& path) {
  constexpr std::uint64_t offsetBasis = 14695981039346656037ull;
  constexpr std::uint64_t prime = 1099511628211ull;
  std::uint64_t hash = offsetBasis;
  // This is the 64-bit FNV-1a hash, whose product wraps modulo 2^64. The byte must be unsigned, as
  // a negative char would be sign-extended and alter the upper bits too.
  for (unsigned char byte : ReadAll(path, "the input file")) {
    hash ^= byte;
    hash *= prime;
  }
  static const char digits[] = "0123456789abcdef";
  std::string text(16, '0');
  // Fills the text from the right, four bits at a time, so leading zeros stay and the length is
  // 16: a hash of 0x2f ends in "2f" after fourteen zeros.
  for (int i = 15; i >= 0; --i, hash >>= 4) text[i] = digits[hash & 0xF];
  return text;
}

std::string JournalIdentity(std::uint64_t seed, std::size_t runs, const std::string& design,
                            const std::string& catchmentFingerprint,
                            const std::string& rainfallFingerprint, const TModelOptions& model) {
  // Keys keep the order of insertion here. ReadJournal compares the identity as text, so
  // reordering these lines would make existing journals look foreign.
  nlohmann::ordered_json identity;
  identity["seed"] = seed;
  identity["runs"] = runs;
  identity["catchment"] = catchmentFingerprint;
  identity["rainfall"] = rainfallFingerprint;
  identity["design"] = nlohmann::ordered_json::parse(design);
  identity["options"] = ModelOptionsJson(model);
  // dump() without an indent writes no line break, so the identity fits on the journal's first
  // line.
  return identity.dump();
}

TJournalContents ReadJournal(const std::filesystem::path& path, const std::string& identity,
                             std::size_t runs, std::size_t parameterCount) {
  const std::string text = ReadAll(path, "the ensemble journal");
  TJournalContents contents;
  std::set<std::size_t> seen;
  std::size_t lineNo = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    // Write puts the line end last, so a line without one was not finished.
    if (end == std::string::npos) break;  // a record cut short: computed again
    const std::string_view line(text.data() + at, end - at);
    ++lineNo;
    if (lineNo == 1) {
      if (line != JournalMagic + identity) {
        throw EOrvanteError(path.string() +
                            " belongs to an ensemble with other settings (seed, runs, design "
                            "or input files); resume it with the same ones or use another "
                            "output directory");
      }
    } else {
      TEnsembleRun run;
      try {
        run = DecodeRun(line, parameterCount);
      } catch (const EOrvanteError& error) {
        throw EOrvanteError(path.string() + " line " + std::to_string(lineNo) + ": " +
                            error.what());
      }
      if (run.Index >= runs) {
        throw EOrvanteError(path.string() + " line " + std::to_string(lineNo) + ": run " +
                            std::to_string(run.Index + 1) + " is not one of the " +
                            std::to_string(runs) + " runs");
      }
      // The first record of a run wins and later ones are dropped. Runs stay in file order, which
      // need not be index order.
      if (seen.insert(run.Index).second) contents.Runs.push_back(std::move(run));
    }
    at = end + 1;
    // Counts up to and including the last line end: "abc\nde" gives 4.
    contents.CompleteBytes = at;
  }
  if (lineNo == 0) throw EOrvanteError(path.string() + " is not an ensemble journal");
  return contents;
}

TJournalWriter::TJournalWriter(const std::filesystem::path& path, const std::string& identity)
    : Path(path), File(std::fopen(path.c_str(), "wb")) {
  if (File == nullptr) ThrowWriteError(path);
  Write(JournalMagic + identity);
}

TJournalWriter::TJournalWriter(const std::filesystem::path& path, std::uintmax_t keepBytes)
    : Path(path) {
  std::error_code failure;
  // The cut must come before appending, or the next record would be joined to an unfinished one.
  // keepBytes therefore has to lie just after a line end, as CompleteBytes does.
  std::filesystem::resize_file(path, keepBytes, failure);
  if (failure) {
    throw EInOutError("Cannot write the ensemble journal " + path.string() + ": " +
                      failure.message());
  }
  File = std::fopen(path.c_str(), "ab");
  if (File == nullptr) ThrowWriteError(path);
}

TJournalWriter::~TJournalWriter() {
  // A failure to close goes unreported here, since a destructor should not throw; Close reports
  // it.
  if (File != nullptr) std::fclose(File);
}

void TJournalWriter::Append(const TEnsembleRun& run) {
  Write(EncodeRun(run));
}

void TJournalWriter::Write(const std::string& line) {
  if (File == nullptr) ThrowWriteError(Path);
  // Flushing after each line hands it to the system, so if the process ends abruptly the earlier
  // records are already out of its buffer.
  if (std::fwrite(line.data(), 1, line.size(), File) != line.size() ||
      std::fputc('\n', File) == EOF || std::fflush(File) != 0) {
    ThrowWriteError(Path);
  }
}

void TJournalWriter::Close() {
  if (File == nullptr) return;
  const int failed = std::fclose(File);
  // Cleared before the error is raised, because fclose ends the stream even when it fails and the
  // destructor must not close it again.
  File = nullptr;
  if (failed != 0) ThrowWriteError(Path);
}

}  // namespace orvante
