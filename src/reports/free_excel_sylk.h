// TFreeExcelS: a spreadsheet writer for the SYLK text format (Microsoft Symbolic Link), as read
// by Excel and LibreOffice Calc. Cells are appended in any order to a temporary file
// (FileName with the extension ".$$$") that holds the fixed 972-byte header block and then the
// cell records; Close assembles the final file: header block, font table, options block, cell
// records in the order written, end record "E". Every line ends with CR LF.
//
// Surprising details a reader must know:
// - Nothing appears under FileName before Close. Close writes the assembly to a second scratch
//   file next to it and renames that over FileName, so a failed Close leaves no half-written
//   file and the previous file, if any, untouched.
// - The destructor only cleans up: it deletes the scratch files and never writes or throws. A
//   writer dropped without Close (for example because a cell write failed) leaves nothing.
// - Numbers are written as the shortest text that reads back to the same double, with a point
//   whatever the locale.
// - The six error texts are Czech and are kept as the program has always shown them; the two
//   lines of each are separated by CR LF.
// - Rows and columns are numbered from 1; the appearance (font, alignment, borders, shading,
//   colour) is the default Courier New CE 10 pt, right-aligned, for every cell.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"

namespace orvante {

// The failures of the writer, named as the messages that describe them.
enum class TFreeExcelFailure {
  cantcreate,        // the temporary file cannot be created
  cantwritebegin,    // the header block cannot be written
  cantwritedecimal,  // a number cell cannot be written
  cantwritestring,   // a text cell cannot be written
  nonullvalues,      // a row or column below 1
  cantclose,         // the final file cannot be assembled
};

// Every failure of TFreeExcelS; what() is the full message text, Failure() says which.
class EFreeExcelError : public EInOutError {
 public:
  EFreeExcelError(TFreeExcelFailure failure, const std::string& message)
      : EInOutError(message), failure_(failure) {}
  TFreeExcelFailure Failure() const { return failure_; }

 private:
  TFreeExcelFailure failure_;
};

// The pieces of a cell's appearance, as plain functions of the appearance state.
namespace sylk {

// The format part of a cell format line: "FG0C;" for Alignment 0 (centre), "FG0R;" for 2
// (right), empty otherwise (1 = none).
std::string CellFormat(int Alignment);

// The style letters of a cell format line: "S" for shading, then "L", "R", "T", "B" for the
// borders left (1), right (2), top (4), bottom (8).
std::string CellStyle(bool Shading, int Borders);

// A font table entry, e.g. "P;ECourier New CE;M200;L9": the face name of FontFace (0..33), the
// size in twentieths of a point, the style suffix (";S" then "S" strikeout, "B" bold, "I" italic,
// "U" underline, present when FontStyle, Borders or Shading is non-zero) and ";L" with the
// colour number of FontColour (0..44). An index outside its table raises ERangeError.
std::string FontEntry(int FontFace, int FontSize, int FontStyle, int Borders, bool Shading,
                      int FontColour);

// A text or comment made fit for a cell line: ";" doubled, each line break (CR LF, or a lone
// CR or LF) turned into ESC, space, colon, trailing blanks and control characters trimmed, and
// trailing line-break marks removed with the blanks before them.
std::string PrepareText(std::string_view Text);

}  // namespace sylk

class TFreeExcelS {
 public:
  // Creates the temporary file (replacing one left over) and writes the header block into it.
  // Raises cantcreate or cantwritebegin; then no file is left behind.
  explicit TFreeExcelS(std::filesystem::path FileName);
  // Deletes the scratch files; writes nothing.
  ~TFreeExcelS();
  TFreeExcelS(const TFreeExcelS&) = delete;
  TFreeExcelS& operator=(const TFreeExcelS&) = delete;

  // Face index 0..33, size in points, style bits 1 bold, 2 italic, 4 underline, 8 strikeout.
  // Applies to the cells written afterwards.
  void SetFont(int Face, int Size, int Style);

  // Appends a text cell (number format 0). Raises nonullvalues or cantwritestring.
  void WriteText(int Row, int Col, std::string_view Text, std::string_view Comment = {});
  // Appends a number cell with number format 0 ("General").
  void WriteNumber(int Row, int Col, double Value, std::string_view Comment = {});
  // Appends a number cell shown with the header's number format Format (0-based). A value
  // that is not finite is refused with cantwritedecimal. Raises nonullvalues or
  // cantwritedecimal.
  void WriteNumberFormatted(int Row, int Col, double Value, int Format,
                            std::string_view Comment = {});

  // Assembles the final file under FileName and deletes the temporary file, also when the
  // assembly fails (cantclose). No cell can be written afterwards.
  void Close();

  // FileName with its extension replaced by ".$$$"; exists from construction to Close.
  const std::filesystem::path& TemporaryFileName() const { return TempFileName; }

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  void UpdateCellFormat();
  // Appends the format line and the cell line of one cell; failure raises the given kind.
  void WriteCell(int Row, int Col, int Format, const std::string& value, std::string_view Comment,
                 TFreeExcelFailure failure);
  // Writes the final file under assemblyName; returns the cause of a failure, empty on success.
  std::string Assemble(const std::filesystem::path& assemblyName);
  void DiscardTemporaryFile();

  std::filesystem::path FileName;
  std::unique_ptr<std::FILE, FileCloser> DataStream;  // the temporary file; null once closed
  std::vector<std::string> FontList;                  // font entries, the first has number 5
  std::filesystem::path TempFileName;
  int Alignment = 2;  // 0 centre, 1 none, 2 right
  std::string CellFormat;
  bool Shading = false;
  int FontNumber = 0;
  int FontFace = 0;
  int FontSize = 0;   // points
  int FontStyle = 0;  // bits: 1 bold, 2 italic, 4 underline, 8 strikeout
  int FontColour = 4;
  int Borders = 0;  // bits: 1 left, 2 right, 4 top, 8 bottom
  std::string CellStyle;
};

}  // namespace orvante
