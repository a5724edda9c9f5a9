// The journal of an ensemble: the file in the output directory that receives every member's
// record the moment it completes, so that an ensemble ended by a signal, a crash or a power
// cut keeps what it computed and can resume. Its first line identifies the ensemble (seed,
// number of runs, design, fingerprints of the input files); a resumed ensemble must match
// it. A last line without its line end (a write cut short) is ignored and cut off.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "studies/ensemble.h"

namespace orvante {

inline constexpr const char* JournalFileName = "ensemble.journal";

// FNV-1a (64 bit) of the file's bytes as 16 hexadecimal digits. Raises EInOutError when the
// file cannot be read.
std::string FileFingerprint(const std::filesystem::path& path);

// The identity line of an ensemble (without line end): a journal resumes only the ensemble
// of the same seed, runs, design, input files and model options.
std::string JournalIdentity(std::uint64_t seed, std::size_t runs, const std::string& design,
                            const std::string& catchmentFingerprint,
                            const std::string& rainfallFingerprint, const TModelOptions& model);

struct TJournalContents {
  std::vector<TEnsembleRun> Runs;    // in the order recorded, each index once
  std::uintmax_t CompleteBytes = 0;  // length of the header and the complete records
};

// Reads the journal at path. Raises EOrvanteError when it belongs to another ensemble (its
// identity differs) or a complete record is damaged, naming the file and the line.
TJournalContents ReadJournal(const std::filesystem::path& path, const std::string& identity,
                             std::size_t runs, std::size_t parameterCount);

// Appends member records to a journal, each flushed to the file at once.
class TJournalWriter {
 public:
  // A new journal with the identity line (an earlier file is replaced).
  TJournalWriter(const std::filesystem::path& path, const std::string& identity);
  // The journal at path, cut to keepBytes (its complete part), for more records.
  TJournalWriter(const std::filesystem::path& path, std::uintmax_t keepBytes);
  ~TJournalWriter();
  TJournalWriter(const TJournalWriter&) = delete;
  TJournalWriter& operator=(const TJournalWriter&) = delete;

  // Raises EInOutError when the record cannot be written.
  void Append(const TEnsembleRun& run);
  // Closes the file. Raises EInOutError when the last records cannot be written.
  void Close();

 private:
  void Write(const std::string& line);
  std::filesystem::path Path;
  std::FILE* File = nullptr;
};

}  // namespace orvante
