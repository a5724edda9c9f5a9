// TForm3, the graph window: the element list with exactly one element ticked, the two series
// choices and the output type, CREATE GRAPH (the gnuplot script and the external plotter, as
// TGraphWindow does it) and the OK / Annulla / Chiudi / Aiuto panel. Beyond the plotter, the
// window draws the chosen series of the ticked element itself (Chart1) from the run's
// hydrograph in memory, redrawn whenever the element or a series changes; below it, the
// results table (ResultsTable, one row per element) and the catchment diagram
// (CatchmentDiagram, coloured by the quantity chosen in DiagramQuantity). Clicking a row of
// the table or a box of the diagram ticks that element. "Window output" is disabled when the
// plotter has no interactive terminal.
#pragma once

#include <QDialog>

#include "app/graph_window.h"

class QButtonGroup;
class QChartView;
class QListWidget;
class QListWidgetItem;
class QTableWidget;

namespace orvante::gui {

class TCatchmentDiagramView;

class TForm3 : public QDialog {
  Q_OBJECT

 public:
  TForm3(TGraphWindow& window, QWidget* parent = nullptr);

 private:
  void ItemClicked(QListWidgetItem* item);
  // Ticks element item `index` and shows it everywhere.
  void Tick(int index);
  // Fills the results table.
  void FillResults();
  // Colours the diagram by the quantity chosen (0 runoff depth, 1 sediment yield).
  void ColourDiagram(int quantity);
  // Ticks the list's items as the window's Checked says.
  void ShowTicks();
  // Redraws Chart1 for the ticked element and the chosen series.
  void ShowChart();

  TGraphWindow& window_;
  QListWidget* list_;
  QChartView* chartView_;
  QTableWidget* table_;
  TCatchmentDiagramView* diagram_;
};

}  // namespace orvante::gui
