// SYLK spreadsheet writer: header block, font table, cell records and the assembly of the
// final file. All output is bytes: texts are written as given, every line ends with CR LF.
#include "reports/free_excel_sylk.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>
#include <utility>

#include "base/checked_array.h"
#include "base/number_format.h"

namespace orvante {

namespace {

constexpr std::string_view LineEnd = "\r\n";
// Marks a line break inside a cell text: ESC, space, colon.
constexpr std::string_view LineBreakMark = "\x1B :";

// The header block: record "ID" and the 36 number formats the cells refer to by their index
// (0 = "General"), then four default fonts. "ESC" stands for the byte 0x1B.
constexpr std::array<std::string_view, 41> HeaderLines = {
    R"(ID;PWXL;N;E)",
    R"(P;PGeneral)",
    R"(P;P0)",
    R"(P;P0.00)",
    R"(P;P#,##0)",
    R"(P;P#,##0.00)",
    R"(P;P#,##0\ _K_ESCNAe;;\-#,##0\ _K_ESCNAe)",
    R"(P;P#,##0\ _K_ESCNAe;;[Red]\-#,##0\ _K_ESCNAe)",
    R"(P;P#,##0.00\ _K_ESCNAe;;\-#,##0.00\ _K_ESCNAe)",
    R"(P;P#,##0.00\ _K_ESCNAe;;[Red]\-#,##0.00\ _K_ESCNAe)",
    R"(P;P#,##0\ "$";;\-#,##0\ "$")",
    R"(P;P#,##0\ "$";;[Red]\-#,##0\ "$")",
    R"(P;P#,##0.00\ "$";;\-#,##0.00\ "$")",
    R"(P;P#,##0.00\ "$";;[Red]\-#,##0.00\ "$")",
    R"(P;P0%)",
    R"(P;P0.00%)",
    R"(P;P0.00E+00)",
    R"(P;P##0.0E+0)",
    R"(P;P#" "?/?)",
    R"(P;P#" "??/??)",
    R"(P;Pd/m/yyyy)",
    R"(P;Pd/mmm/yy)",
    R"(P;Pd/mmm)",
    R"(P;Pmmm/yy)",
    R"(P;Ph:mm\ dop./odp.)",
    R"(P;Ph:mm:ss\ dop./odp.)",
    R"(P;Ph:mm)",
    R"(P;Ph:mm:ss)",
    R"(P;Pd/m/yyyy\ h:mm)",
    R"(P;Pmm:ss)",
    R"(P;Pmm:ss.0)",
    R"(P;P@)",
    R"(P;P[h]:mm:ss)",
    R"(P;P_-* #,##0\ "$"_-;;\-* #,##0\ "$"_-;;_-* "-"\ "$"_-;;_-@_-)",
    R"(P;P_-* #,##0\ _K_ESCNAe_-;;\-* #,##0\ _K_ESCNAe_-;;_-* "-"\ _K_ESCNAe_-;;_-@_-)",
    R"(P;P_-* #,##0.00\ "$"_-;;\-* #,##0.00\ "$"_-;;_-* "-"??\ "$"_-;;_-@_-)",
    R"(P;P_-* #,##0.00\ _K_ESCNAe_-;;\-* #,##0.00\ _K_ESCNAe_-;;_-* "-"??\ _K_ESCNAe_-;;_-@_-)",
    R"(P;FArial CE;M200)",
    R"(P;FArial CE;M200)",
    R"(P;FArial CE;M200)",
    R"(P;FArial CE;M200)",
};

// The header block as written: 972 bytes.
const std::string& HeaderBlock() {
  static const std::string block = [] {
    std::string text;
    for (std::string_view line : HeaderLines) {
      for (std::size_t at = line.find("ESC"); at != std::string_view::npos; at = line.find("ESC")) {
        text += line.substr(0, at);
        text += '\x1B';
        line.remove_prefix(at + 3);
      }
      text += line;
      text += LineEnd;
    }
    return text;
  }();
  return block;
}

// Display defaults, sheet options and the workbook's calculation settings (58 bytes).
constexpr std::string_view OptionsBlock =
    "F;P0;DG0G8;M255\r\n"
    "B;Y1;X1;D0 0 0 0\r\n"
    "O;D;V0;K47;G100 0.001\r\n";

constexpr std::string_view EndRecord = "E\r\n";

// Font entry formats by face index; the size and style suffix follow "M".
constexpr std::array<std::string_view, 34> FontFaces = {
    "P;ECourier;M",
    "P;ECourier New CE;M",
    "P;ECourier New Baltic;M",
    "P;ECourier New CYR;M",
    "P;ECourier New Greek;M",
    "P;ECourier New TUR;M",
    "P;ETimes New Roman CE;M",
    "P;EArial;M",
    "P;EArial CE;M",
    "P;EArial Baltic;M",
    "P;EArial Black;M",
    "P;EArial CYR;M",
    "P;EArial Greek;M",
    "P;EArial Narrow;M",
    "P;EArial TUR;M",
    "P;EAvantGarde Bk BT;M",
    "P;EAvantGarde Md BT;M",
    "P;EBook Antiqua;M",
    "P;EBookman Old Style;M",
    "P;ECentury Gothic;M",
    "P;EComic Sans MS;M",
    "P;ECommonBullets;M",
    "P;EEstrangelo Edessa;M",
    "P;EFixedsys;M",
    "P;EFranklin Gothic Medium;M",
    "P;EGaramond;M",
    "P;EGautami;M",
    "P;EGeorgia;M",
    "P;EHaettenschweiler;M",
    "P;EImpact;M",
    "P;ELatha;M",
    "P;ELucida Blackletter;M",
    "P;ELucida Bright;M",
    "P;ELucida Calligraphy;M",
};

// Colour index -> colour number of the font entry's "L" field.
constexpr std::array<int, 45> ColourNumbers = {
    11, 12, 14, 13, 9,  9,  17, 11, 15, 46, 61, 54, 53, 52, 48, 60, 20, 51, 14, 44, 59, 18, 58,
    12, 43, 57, 22, 50, 16, 42, 19, 13, 49, 41, 45, 63, 55, 21, 62, 47, 64, 24, 56, 23, 10};

template <class Table>
const auto& Lookup(const Table& table, int index) {
  if (index < 0 || index >= static_cast<int>(table.size())) {
    ThrowIndexError(index, 0, static_cast<long long>(table.size()) - 1);
  }
  return table[static_cast<std::size_t>(index)];
}

void TrimRight(std::string& text) {
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
}

// The text of the last failed C library call.
std::string ErrnoText() {
  return std::generic_category().message(errno);
}

// Writes all of text; false when the write or the flush fails (errno says why).
bool WriteAll(std::FILE* file, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
}

// The message texts of the writer's failures.
std::string CantCreateText(const std::filesystem::path& name, const std::string& cause) {
  return "Soubor \"" + name.string() + "\" nelze vytvořit - chyba:\r\n" + cause;
}
std::string CantWriteBeginText(const std::filesystem::path& name, const std::string& cause) {
  return "Nelze zapsat počáteční hodnoty do souboru \"" + name.string() + "\" - chyba:\r\n" + cause;
}
std::string CantWriteCellText(TFreeExcelFailure failure, const std::filesystem::path& name, int Row,
                              int Col, const std::string& cause) {
  const char* what = failure == TFreeExcelFailure::cantwritedecimal
                         ? "Chyba zápisu číselné hodnoty do souboru "
                         : "Chyba zápisu  textové hodnoty do souboru ";
  return what + name.string() + " na řádku " + std::to_string(Row) + " a sloupci " +
         std::to_string(Col) + " - chyba:\r\n" + cause;
}

// Rows and columns are numbered from 1.
void RequireCellAddress(int Row, int Col) {
  if (Row < 1 || Col < 1) {
    throw EFreeExcelError(TFreeExcelFailure::nonullvalues,
                          "Hodnoty (X,Y) nesmějí dosáhnout hodnotu 0");
  }
}

std::string CantCloseText(const std::filesystem::path& name, const std::string& cause) {
  return "Soubor \"" + name.string() + "\" nelze uzavřít - chyba:\r\n" + cause;
}

}  // namespace

namespace sylk {

std::string CellFormat(int Alignment) {
  switch (Alignment) {
    case 0:
      return "FG0C;";
    case 2:
      return "FG0R;";
    default:
      return "";
  }
}

std::string CellStyle(bool Shading, int Borders) {
  std::string letters = Shading ? "S" : "";
  if (Borders & 1) letters += 'L';
  if (Borders & 2) letters += 'R';
  if (Borders & 4) letters += 'T';
  if (Borders & 8) letters += 'B';
  return letters;
}

std::string FontEntry(int FontFace, int FontSize, int FontStyle, int Borders, bool Shading,
                      int FontColour) {
  std::string suffix = (FontStyle != 0 || Borders != 0 || Shading) ? ";S" : "";
  if (FontStyle & 8) suffix += 'S';
  if (FontStyle & 1) suffix += 'B';
  if (FontStyle & 2) suffix += 'I';
  if (FontStyle & 4) suffix += 'U';
  std::string entry(Lookup(FontFaces, FontFace));
  entry += std::to_string(FontSize * 20);  // twentieths of a point
  entry += suffix;
  entry += ";L" + std::to_string(Lookup(ColourNumbers, FontColour));
  return entry;
}

std::string PrepareText(std::string_view Text) {
  std::string result;
  result.reserve(Text.size());
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    if (c == ';') {
      result += ";;";
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
      result += LineBreakMark;
    } else {
      result += c;
    }
  }
  TrimRight(result);
  while (result.ends_with(LineBreakMark)) {
    result.resize(result.size() - LineBreakMark.size());
    TrimRight(result);
  }
  return result;
}

}  // namespace sylk

TFreeExcelS::TFreeExcelS(std::filesystem::path FileName) : FileName(std::move(FileName)) {
  TempFileName = this->FileName;
  TempFileName.replace_extension(".$$$");
  DataStream.reset(std::fopen(TempFileName.c_str(), "w+b"));
  if (!DataStream) {
    throw EFreeExcelError(TFreeExcelFailure::cantcreate, CantCreateText(TempFileName, ErrnoText()));
  }
  SetFont(1, 10, 0);  // Courier New CE, 10 points, plain
  if (!WriteAll(DataStream.get(), HeaderBlock())) {
    const std::string cause = ErrnoText();
    DiscardTemporaryFile();
    throw EFreeExcelError(TFreeExcelFailure::cantwritebegin,
                          CantWriteBeginText(TempFileName, cause));
  }
}

TFreeExcelS::~TFreeExcelS() {
  if (DataStream) DiscardTemporaryFile();
}

void TFreeExcelS::SetFont(int Face, int Size, int Style) {
  FontFace = Face;
  FontSize = Size;
  FontStyle = Style;
  UpdateCellFormat();
}

void TFreeExcelS::UpdateCellFormat() {
  CellFormat = sylk::CellFormat(Alignment);
  CellStyle = sylk::CellStyle(Shading, Borders);
  const std::string entry =
      sylk::FontEntry(FontFace, FontSize, FontStyle, Borders, Shading, FontColour);
  auto found = std::find(FontList.begin(), FontList.end(), entry);
  if (found == FontList.end()) found = FontList.insert(FontList.end(), entry);
  FontNumber = static_cast<int>(found - FontList.begin()) + 5;
}

void TFreeExcelS::WriteText(int Row, int Col, std::string_view Text, std::string_view Comment) {
  RequireCellAddress(Row, Col);
  WriteCell(Row, Col, 0, '"' + sylk::PrepareText(Text) + '"', Comment,
            TFreeExcelFailure::cantwritestring);
}

void TFreeExcelS::WriteNumber(int Row, int Col, double Value, std::string_view Comment) {
  WriteNumberFormatted(Row, Col, Value, 0, Comment);
}

void TFreeExcelS::WriteNumberFormatted(int Row, int Col, double Value, int Format,
                                       std::string_view Comment) {
  RequireCellAddress(Row, Col);
  std::string number;
  try {
    number = FormatRoundTrip(Value);  // refuses NaN and infinity
  } catch (const EMathError& notFinite) {
    throw EFreeExcelError(TFreeExcelFailure::cantwritedecimal,
                          CantWriteCellText(TFreeExcelFailure::cantwritedecimal, TempFileName, Row,
                                            Col, notFinite.what()));
  }
  WriteCell(Row, Col, Format, number, Comment, TFreeExcelFailure::cantwritedecimal);
}

void TFreeExcelS::WriteCell(int Row, int Col, int Format, const std::string& value,
                            std::string_view Comment, TFreeExcelFailure failure) {
  const std::string row = std::to_string(Row);
  const std::string col = std::to_string(Col);
  std::string record = "F;P" + std::to_string(Format) + ";" + CellFormat + "S" + CellStyle + "M" +
                       std::to_string(FontNumber) + ";Y" + row + ";X" + col + " \r\n";
  record += "C;Y" + row + ";X" + col + ";K" + value;
  if (!Comment.empty()) {
    record += ";A" + sylk::PrepareText(Comment) + " " + std::string(LineBreakMark);
  }
  record += LineEnd;

  std::string cause;
  if (!DataStream) {
    cause = "the file is already closed";
  } else if (std::ferror(DataStream.get())) {
    cause = "an earlier write to the file failed";
  } else if (!WriteAll(DataStream.get(), record)) {
    cause = ErrnoText();
  }
  if (!cause.empty()) {
    throw EFreeExcelError(failure, CantWriteCellText(failure, TempFileName, Row, Col, cause));
  }
}

void TFreeExcelS::Close() {
  if (!DataStream) {
    throw EFreeExcelError(TFreeExcelFailure::cantclose,
                          CantCloseText(FileName, "the file is already closed"));
  }
  // The assembly goes to a scratch file next to FileName, renamed over it once complete.
  std::filesystem::path assemblyName = FileName;
  assemblyName += ".part";
  std::string cause = Assemble(assemblyName);
  std::error_code ignored;
  if (cause.empty()) {
    std::error_code renameError;
    std::filesystem::rename(assemblyName, FileName, renameError);
    if (renameError) cause = renameError.message();
  }
  if (!cause.empty()) std::filesystem::remove(assemblyName, ignored);
  DiscardTemporaryFile();
  if (!cause.empty()) {
    throw EFreeExcelError(TFreeExcelFailure::cantclose, CantCloseText(FileName, cause));
  }
}

std::string TFreeExcelS::Assemble(const std::filesystem::path& assemblyName) {
  std::FILE* temporary = DataStream.get();
  if (std::ferror(temporary)) return "an earlier write to the file failed";
  if (std::fflush(temporary) != 0 || std::fseek(temporary, 0, SEEK_SET) != 0) return ErrnoText();

  // The temporary file: header block, then the cell records.
  std::string content;
  std::array<char, 65536> chunk;
  for (std::size_t got; (got = std::fread(chunk.data(), 1, chunk.size(), temporary)) > 0;) {
    content.append(chunk.data(), got);
  }
  if (std::ferror(temporary)) return ErrnoText();
  const std::string& header = HeaderBlock();
  if (content.compare(0, header.size(), header) != 0) return "the header block was changed";

  std::string fonts;
  for (const std::string& entry : FontList) fonts += entry + std::string(LineEnd);
  content.insert(header.size(), fonts + std::string(OptionsBlock));
  content += EndRecord;

  std::unique_ptr<std::FILE, FileCloser> target(std::fopen(assemblyName.c_str(), "wb"));
  if (!target) return ErrnoText();
  if (!WriteAll(target.get(), content)) return ErrnoText();
  if (std::fclose(target.release()) != 0) return ErrnoText();
  return "";
}

void TFreeExcelS::DiscardTemporaryFile() {
  DataStream.reset();
  std::error_code ignored;
  std::filesystem::remove(TempFileName, ignored);
}

}  // namespace orvante
