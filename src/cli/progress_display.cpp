// The progress display of long commands (progress_display.h).
#include "cli/progress_display.h"

#include <unistd.h>

#include <algorithm>
#include <utility>

namespace orvante::cli {

namespace {

constexpr std::size_t BarWidth = 30;    // characters of the bar between its brackets
constexpr std::size_t PlainLines = 10;  // plain lines over the whole work, at most

std::string AnomalyText(std::size_t anomalies) {
  if (anomalies == 0) return "";
  return ", " + std::to_string(anomalies) + (anomalies == 1 ? " anomaly" : " anomalies");
}

}  // namespace

// With a total of 0 nothing is shown, which also keeps the division by total_ in Update defined.
TProgressDisplay::TProgressDisplay(std::string label, std::string unit, std::size_t total,
                                   bool quiet, std::FILE* out)
    : label_(std::move(label)),
      unit_(std::move(unit)),
      total_(total),
      shown_(!quiet && total > 0),
      terminal_(::isatty(::fileno(out)) == 1),
      out_(out) {
  // The first plain line is due after a tenth of the work, 6 for a total of 60; a total under 10
  // gives 1 instead of 0.
  nextLine_ = std::max<std::size_t>(1, total_ / PlainLines);
}

TProgressDisplay::~TProgressDisplay() {
  if (drawn_) {
    std::fputc('\n', out_);
    std::fflush(out_);
  }
}

void TProgressDisplay::Update(std::size_t done, std::size_t anomalies) {
  if (!shown_) return;
  // The unsigned arithmetic below relies on this clamp: with done above total_, BarWidth - filled
  // could wrap around. 24 of 60 fills 24 * 30 / 60 = 12 characters.
  done = std::min(done, total_);
  if (terminal_) {
    const std::size_t filled = done * BarWidth / total_;
    const std::string bar = std::string(filled, '#') + std::string(BarWidth - filled, '-');
    // The count right-aligned to the total's width, so that the line never shortens.
    std::string count = std::to_string(done);
    count.insert(0, std::to_string(total_).size() - count.size(), ' ');
    const std::string line = "\r" + label_ + " [" + bar + "] " + count + "/" +
                             std::to_string(total_) + " " + unit_ + AnomalyText(anomalies);
    std::fputs(line.c_str(), out_);
    std::fflush(out_);
    drawn_ = true;
    return;
  }
  // The full count passes even when no step falls on it, so finished work gets its closing line.
  if (done < nextLine_ && done < total_) return;
  std::fprintf(out_, "%s: %zu of %zu %s done%s\n", label_.c_str(), done, total_, unit_.c_str(),
               AnomalyText(anomalies).c_str());
  std::fflush(out_);
  // Moves past every step that one update jumped over: with a step of 6, a first line at 24 makes
  // 30 the next due. A step of 0 would never end the loop.
  const std::size_t step = std::max<std::size_t>(1, total_ / PlainLines);
  while (nextLine_ <= done) nextLine_ += step;
}

}  // namespace orvante::cli
