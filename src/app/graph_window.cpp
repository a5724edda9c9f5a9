// The graph window's logic: element list, one ticked element, and CREATE GRAPH.
#include "app/graph_window.h"

#include <utility>

#include "services/gnuplot_script.h"

namespace orvante {

TGraphWindow::TGraphWindow(const TWorkflowState& state, TWorkflowView& view,
                           std::string windowTerminal)
    : WindowTerminal(std::move(windowTerminal)), State(state), View(view) {
  // Without a last run every list stays empty, nothing is ticked, and CreateGraphClicked returns
  // without plotting.
  if (State.LastRun) {
    for (const TElementResult& element : State.LastRun->Elements) {
      const bool plane = element.Kind == TElementKind::Plane;
      Items.push_back("element" + std::to_string(element.ElementNo) +
                      (plane ? " Plane" : " Channel"));
      ElementNumbers.push_back(element.ElementNo);
    }
    Results = ElementRows(*State.LastRun);
    Diagram = LayOutCatchment(State.LastRun->Catchment);
  }
  Checked.assign(Items.size(), false);
  // The last item is the catchment's outlet when the run covers every element; the guard is needed
  // because back() on an empty vector is undefined.
  if (!Checked.empty()) Checked.back() = true;
  if (!WindowOutputOffered()) RadioGroup1 = PngOutput;
  View.Refresh();
}

const std::vector<TStepRow>& TGraphWindow::StepRows(int index) const {
  // Static, so the reference returned for a bad index or a missing run outlives the call.
  static const std::vector<TStepRow> none;
  if (!State.LastRun || index < 0 || index >= static_cast<int>(State.LastRun->Elements.size())) {
    return none;
  }
  return State.LastRun->Elements[index].Rows;
}

void TGraphWindow::CheckListBox1ItemClick(int index) {
  // An index outside the list matches no item and so clears every tick.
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
  // Checked again here because RadioGroup1 is public and can change after the constructor has set
  // its default.
  if (RadioGroup1 == WindowOutput && !WindowOutputOffered()) {
    View.ShowMessage(
        "Window output needs gnuplot with a screen terminal (qt, wxt or x11)\r\n"
        "Choose an image output, or install gnuplot-qt");
    return;
  }
  // The series groups count differently: discharge is 3 in RadioGroup2 but 4 in RadioGroup3, where
  // 0 means none.
  const std::string message =
      CreateGraph(State.StartDir, State.CatchmentFileName, State.RainfallFileName,
                  ElementNumbers[ticked], RadioGroup2, RadioGroup1, RadioGroup3, WindowTerminal);
  if (!message.empty()) View.ShowMessage(message);
}

}  // namespace orvante
