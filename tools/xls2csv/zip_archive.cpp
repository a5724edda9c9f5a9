// Reading members of a zip archive with libzip: the container of .xlsx and .ods files.
#include <zip.h>

#include <algorithm>

#include "sheet_readers.h"
#include "spreadsheet.h"

namespace orvante::sheet {

// On failure zip_open gives no archive to ask for the cause, only a code, so a temporary
// zip_error_t turns it into text. The text is copied into a string before zip_error_fini frees
// what it points to.
TZipArchive::TZipArchive(const std::filesystem::path& path) : path_(path) {
  int code = 0;
  archive_ = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (archive_ == nullptr) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const std::string cause = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw ESpreadsheetError(path, "damaged .xlsx or .ods file: " + cause);
  }
}

TZipArchive::~TZipArchive() {
  // Closes without writing anything back; the archive was opened read-only.
  zip_discard(archive_);
}

bool TZipArchive::Has(const std::string& member) const {
  return zip_name_locate(archive_, member.c_str(), 0) >= 0;
}

// Judges a member by the sizes the archive declares, so Read can refuse it before opening or
// uncompressing it.
void TZipArchive::CheckMemberSize(const std::string& member, const zip_stat_t& stat) const {
  if ((stat.valid & ZIP_STAT_SIZE) == 0) return;  // checked while reading
  if (stat.size > MaxMemberBytes) {
    throw ESpreadsheetError(path_,
                            "refused: " + member + " uncompresses to " + std::to_string(stat.size) +
                                " bytes, more than the limit of " + std::to_string(MaxMemberBytes) +
                                " for one part of a spreadsheet");
  }
  if ((stat.valid & ZIP_STAT_COMP_SIZE) == 0 || stat.size <= RatioFreeMemberBytes) return;
  // The lower bound of 1 avoids a division by zero. For example, 8,388,608 bytes stored in 40,000
  // give 209.7, which is refused and reported as 209; a ratio of exactly 100 passes.
  const double ratio = static_cast<double>(stat.size) /
                       static_cast<double>(std::max<zip_uint64_t>(stat.comp_size, 1));
  if (ratio > MaxCompressionRatio) {
    throw ESpreadsheetError(path_, "refused: " + member + " uncompresses " +
                                       std::to_string(static_cast<long long>(ratio)) +
                                       " times its stored size, above the limit of " +
                                       std::to_string(static_cast<int>(MaxCompressionRatio)) +
                                       " (a zip bomb?)");
  }
}

std::string TZipArchive::Read(const std::string& member) const {
  // Always throws, so the code after each call can rely on the step having succeeded.
  const auto fail = [this, &member]() {
    throw ESpreadsheetError(
        path_, "damaged .xlsx or .ods file: cannot read " + member + ": " + zip_strerror(archive_));
  };
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat(archive_, member.c_str(), 0, &stat) != 0) fail();
  CheckMemberSize(member, stat);
  zip_file_t* file = zip_fopen(archive_, member.c_str(), 0);
  if (file == nullptr) fail();
  std::string content;
  char buffer[65536];
  zip_int64_t count = 0;
  while ((count = zip_fread(file, buffer, sizeof buffer)) > 0) {
    content.append(buffer, static_cast<std::size_t>(count));
    // Counts the bytes really produced, since the declared size may be absent. Content passes the
    // limit by at most one buffer before the refusal.
    if (content.size() > MaxMemberBytes) {
      zip_fclose(file);
      throw ESpreadsheetError(path_, "refused: " + member + " uncompresses to more than " +
                                         std::to_string(MaxMemberBytes) +
                                         " bytes, the limit for one part of a spreadsheet");
    }
  }
  // The loop ends with 0 at the end of the member and with a negative count on a read error.
  if (count < 0) {
    // Copied before zip_fclose, because the message belongs to the open file.
    const std::string cause = zip_file_strerror(file);
    zip_fclose(file);
    throw ESpreadsheetError(path_,
                            "damaged .xlsx or .ods file: cannot read " + member + ": " + cause);
  }
  zip_fclose(file);
  return content;
}

}  // namespace orvante::sheet
