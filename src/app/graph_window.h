// The graph window's logic without a toolkit: the list of elements with exactly one ticked,
// the three option groups and the CREATE GRAPH operation, which writes the gnuplot script for
// the ticked element's hydrograph file and runs the plotter (see gnuplot_script.h).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "app/workflow_state.h"
#include "app/workflow_view.h"

namespace orvante {

class TGraphWindow {
 public:
  static constexpr const char* Caption = "ORVANTE2010 - Graphic Output Factory";
  static constexpr std::array<const char*, 6> SeriesItems = {
      "Rainfall rate (mm/h)", "Infiltration rate (mm/h)", "Runoff rate (mm/h)",
      "Discharge (m3/min)",   "Sed. Discharge (kg/min)",  "Sed. Concentration (v/v)"};
  static constexpr std::array<const char*, 5> OutputItems = {
      "Window output", "PS document", "PNG image", "JPEG image", "GIF  image"};

  // FormCreate: one item per element of the last run's catchment, the last one ticked.
  TGraphWindow(const TWorkflowState& state, TWorkflowView& view);

  // Ticks item `index` and clears every other one.
  void CheckListBox1ItemClick(int index);
  // CREATE GRAPH: a graph of the first ticked element with the chosen options; for an image
  // output, a message that names the image file.
  void CreateGraphClicked();

  std::vector<std::string> Items;  // "element1 Plane", "element2 Channel", ...
  std::vector<bool> Checked;
  int RadioGroup1 = 0;  // output type 0..4 (OutputItems)
  int RadioGroup2 = 3;  // first series 0..5 (SeriesItems)
  int RadioGroup3 = 0;  // second series: 0 "NONE", 1..6 SeriesItems

 private:
  const TWorkflowState& State;
  TWorkflowView& View;
};

}  // namespace orvante
