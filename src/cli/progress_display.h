// The progress of a long command on standard error: on a terminal a bar redrawn in place
//   orvante ensemble [############------------------]  24/60 runs, 1 anomaly
// and otherwise (a log file, a pipe) a plain line at every tenth of the work
//   orvante ensemble: 24 of 60 runs done, 1 anomaly
// Nothing when the command is quiet.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace orvante::cli {

class TProgressDisplay {
 public:
  // label: the command ("orvante ensemble"); unit: what is counted, plural ("runs"); total:
  // how many. out is a terminal or not as isatty tells.
  TProgressDisplay(std::string label, std::string unit, std::size_t total, bool quiet,
                   std::FILE* out = stderr);
  TProgressDisplay(const TProgressDisplay&) = delete;
  TProgressDisplay& operator=(const TProgressDisplay&) = delete;
  // Ends the bar's line on a terminal.
  ~TProgressDisplay();

  // done of the total are done, anomalies of them ended in an ANOMALY.
  void Update(std::size_t done, std::size_t anomalies = 0);

 private:
  std::string label_, unit_;
  std::size_t total_ = 0;
  bool shown_ = false;        // not quiet
  bool terminal_ = false;     // redraw a bar in place
  bool drawn_ = false;        // a bar is on the line
  std::size_t nextLine_ = 0;  // the count at which the next plain line is due
  std::FILE* out_;
};

}  // namespace orvante::cli
