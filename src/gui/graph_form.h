// TForm3, the graph window: the element list with exactly one element ticked, the two series
// choices and the output type, CREATE GRAPH (the gnuplot script and the external plotter, as
// TGraphWindow does it) and the OK / Annulla / Chiudi / Aiuto panel. Beyond the plotter, the
// window draws the chosen series of the ticked element itself (Chart1), read from the
// element's hydrograph file in the output directory and redrawn whenever the element or a
// series changes.
#pragma once

#include <QDialog>
#include <filesystem>

#include "app/graph_window.h"

class QButtonGroup;
class QChartView;
class QListWidget;
class QListWidgetItem;

namespace orvante::gui {

class TForm3 : public QDialog {
  Q_OBJECT

 public:
  // outputDir: the folder of the hydrograph files element-N-hydsed.xls.
  TForm3(TGraphWindow& window, std::filesystem::path outputDir, QWidget* parent = nullptr);

 private:
  void ItemClicked(QListWidgetItem* item);
  // Ticks the list's items as the window's Checked says.
  void ShowTicks();
  // Redraws Chart1 for the ticked element and the chosen series.
  void ShowChart();

  TGraphWindow& window_;
  std::filesystem::path outputDir_;
  QListWidget* list_;
  QChartView* chartView_;
};

}  // namespace orvante::gui
