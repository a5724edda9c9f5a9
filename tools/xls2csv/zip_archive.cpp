// Reading members of a zip archive with libzip: the container of .xlsx and .ods files.
#include <zip.h>

#include "sheet_readers.h"
#include "spreadsheet.h"

namespace orvante::sheet {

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
  zip_discard(archive_);
}

bool TZipArchive::Has(const std::string& member) const {
  return zip_name_locate(archive_, member.c_str(), 0) >= 0;
}

std::string TZipArchive::Read(const std::string& member) const {
  const auto fail = [this, &member]() {
    throw ESpreadsheetError(
        path_, "damaged .xlsx or .ods file: cannot read " + member + ": " + zip_strerror(archive_));
  };
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat(archive_, member.c_str(), 0, &stat) != 0) fail();
  zip_file_t* file = zip_fopen(archive_, member.c_str(), 0);
  if (file == nullptr) fail();
  std::string content;
  char buffer[65536];
  zip_int64_t count = 0;
  while ((count = zip_fread(file, buffer, sizeof buffer)) > 0) {
    content.append(buffer, static_cast<std::size_t>(count));
  }
  if (count < 0) {
    const std::string cause = zip_file_strerror(file);
    zip_fclose(file);
    throw ESpreadsheetError(path_,
                            "damaged .xlsx or .ods file: cannot read " + member + ": " + cause);
  }
  zip_fclose(file);
  return content;
}

}  // namespace orvante::sheet
