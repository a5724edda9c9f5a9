// The graph window's logic without a toolkit: the list of elements with exactly one ticked,
// the three option groups and the CREATE GRAPH operation, which writes the gnuplot script for
// the ticked element's hydrograph file and runs the plotter (see gnuplot_script.h); beside
// them the last run's results table (one row per element) and catchment diagram, and each
// element's hydrograph rows in memory for the window's own chart.
//
// Elements are listed and plotted by their element number (ElementNo), which names their
// hydrograph files; the items, the results rows and the hydrographs are the computed elements
// of the last run, in file order. "Window output" is offered only when the plotter has an
// interactive terminal (windowTerminal not empty); otherwise the PNG image is the default output.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "app/catchment_diagram.h"
#include "app/run_results.h"
#include "app/workflow_state.h"
#include "app/workflow_view.h"
#include "services/gnuplot_script.h"

namespace orvante {

class TGraphWindow {
 public:
  static constexpr const char* Caption = "ORVANTE2010 - Graphic Output Factory";
  static constexpr std::array<const char*, 6> SeriesItems = {
      "Rainfall rate (mm/h)", "Infiltration rate (mm/h)", "Runoff rate (mm/h)",
      "Discharge (m3/min)",   "Sed. Discharge (kg/min)",  "Sed. Concentration (v/v)"};
  static constexpr std::array<const char*, 5> OutputItems = {
      "Window output", "PS document", "PNG image", "JPEG image", "GIF  image"};

  static constexpr int WindowOutput = 0;
  static constexpr int PngOutput = 2;

  // FormCreate: one item per element of the last run's catchment, the last one ticked.
  // windowTerminal: the plotter's interactive terminal, empty when it has none.
  TGraphWindow(const TWorkflowState& state, TWorkflowView& view,
               std::string windowTerminal = DefaultWindowTerminal);

  // True when "Window output" can be chosen.
  bool WindowOutputOffered() const { return !WindowTerminal.empty(); }
  // The element number of list item `index`.
  int ElementNumber(int index) const { return ElementNumbers.at(index); }

  // Ticks item `index` and clears every other one.
  void CheckListBox1ItemClick(int index);
  // CREATE GRAPH: a graph of the first ticked element with the chosen options; for an image
  // output, a message that names the image file.
  void CreateGraphClicked();

  // The rows of element item `index` (its hydrograph in memory); empty beyond the list.
  const std::vector<TStepRow>& StepRows(int index) const;

  std::vector<std::string> Items;   // "element10 Plane", "element20 Channel", ...
  std::vector<int> ElementNumbers;  // ElementNo of each item
  std::vector<bool> Checked;
  std::string WindowTerminal;        // the plotter's interactive terminal, or empty
  int RadioGroup1 = WindowOutput;    // output type 0..4 (OutputItems)
  int RadioGroup2 = 3;               // first series 0..5 (SeriesItems)
  int RadioGroup3 = 0;               // second series: 0 "NONE", 1..6 SeriesItems
  std::vector<TElementRow> Results;  // one results row per item
  TCatchmentDiagram Diagram;         // the run's catchment, element by element

 private:
  const TWorkflowState& State;
  TWorkflowView& View;
};

}  // namespace orvante
