// Outside texts (file names, titles, labels) written into a gnuplot command script so that
// gnuplot reads each back as one string value and nothing else. Every writer of a script takes
// its strings from here.
//
// What gnuplot (5.4) does with the raw lines of a script: a line feed or a carriage return ends
// the command wherever it stands, inside a string too; a backslash at the end of a line joins
// the next line to it; text between backquotes is run by the shell and replaced by its output
// everywhere except inside single-quoted strings; a file name starting with "<" is run by the
// shell as a command whose output is read, one starting with "|" (set output) as a command that
// receives the output; the names "-", "+", "++", "" and "$..." stand for inline data, sample
// points, the previous file and data blocks. gnuplot has no switch that takes its shell away
// (neither a command-line option nor a setting in 5.4), so outside text never reaches a script
// as it stands:
//   - GnuplotString: a double-quoted string literal. Printable ASCII stands as it is, except
//     the backslash and the double quote, written \\ and \"; the backquote, DEL and every byte
//     below 0x20 are written as three-digit octal escapes (\140, \177, \012), which gnuplot
//     turns into the byte only after it has split the lines and replaced the backquotes. Bytes
//     from 0x80 on (UTF-8) stand as they are. The literal is therefore one line, holds no
//     backquote, and ends at its own closing quote.
//   - GnuplotLabel: the literal of a text a person reads (a title, a label): its control bytes
//     first made visible (VisibleText: "\0", "\x0a"), so a name with a line feed shows as one
//     line with the escape in it.
//   - GnuplotFileName: the literal of a path, byte for byte (a file name with a line feed still
//     names its file), with "./" put before a relative name that gnuplot would take for a
//     command or a special file.
//   - GnuplotComment: the text of a comment line, control bytes made visible and a backslash at
//     its end written "\x5c", so that the comment cannot reach into the next line.
#pragma once

#include <string>
#include <string_view>

namespace orvante {

// `text` as a gnuplot double-quoted string literal, quotes included (see above).
std::string GnuplotString(std::string_view text);

// A title or label as a gnuplot string literal: control bytes shown as visible escapes.
std::string GnuplotLabel(std::string_view text);

// A file name as a gnuplot string literal that names exactly that file.
std::string GnuplotFileName(std::string_view path);

// A text for the rest of a comment line ("# ..."), without the line end.
std::string GnuplotComment(std::string_view text);

}  // namespace orvante
