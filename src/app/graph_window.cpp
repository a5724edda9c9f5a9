// The graph window's logic: element list, one ticked element, and CREATE GRAPH.
#include "app/graph_window.h"

#include "app/gnuplot_script.h"

namespace orvante {

TGraphWindow::TGraphWindow(const TWorkflowState& state, TWorkflowView& view)
    : State(state), View(view) {
  if (State.Simulation) {
    const TCatchment& catchment = State.Simulation->Catchment;
    for (int i = 0; i < catchment.TCatchmentRec.ElementCount; ++i) {
      const bool plane = catchment.Arr_elements[i].ElementKind == TElementKind::Plane;
      Items.push_back("element" + std::to_string(i + 1) + (plane ? " Plane" : " Channel"));
    }
  }
  Checked.assign(Items.size(), false);
  if (!Checked.empty()) Checked.back() = true;
  View.Refresh();
}

void TGraphWindow::CheckListBox1ItemClick(int index) {
  for (std::size_t i = 0; i < Checked.size(); ++i) {
    Checked[i] = static_cast<int>(i) == index;
  }
  View.Refresh();
}

void TGraphWindow::CreateGraphClicked() {
  View.Refresh();
  std::size_t ticked = 0;
  while (ticked < Checked.size() && !Checked[ticked]) ++ticked;
  if (ticked == Checked.size()) return;  // no element to plot
  const std::string message =
      CreateGraph(State.StartDir, State.CatchmentFileName, State.RainfallFileName,
                  static_cast<int>(ticked) + 1, RadioGroup2, RadioGroup1, RadioGroup3);
  if (!message.empty()) View.ShowMessage(message);
}

}  // namespace orvante
