// TCatchmentDiagramView: the catchment diagram of the graph window. Each element is a box with
// its number (a plane a block, a channel a long bar, the outlet outlined in yellow), an arrow
// runs from each contributor to the element it drains into, and the boxes are coloured by a
// value per element (runoff depth or sediment yield) on a white-to-blue or white-to-brown
// scale with its legend. A click on a box reports the element's index.
#pragma once

#include <QWidget>
#include <vector>

#include "app/catchment_diagram.h"

namespace orvante::gui {

class TCatchmentDiagramView : public QWidget {
  Q_OBJECT

 public:
  explicit TCatchmentDiagramView(QWidget* parent = nullptr);

  // The diagram, the value of each of its nodes (in node order), the legend's title and
  // whether the scale is the sediment one (brown) or the water one (blue).
  void SetDiagram(const TCatchmentDiagram& diagram);
  void SetValues(std::vector<double> values, const QString& title, bool sediment);
  // Outlines the node at index (none: -1).
  void SetSelected(int index);
  // The box of node index in widget coordinates.
  QRectF NodeRect(int index) const;

  QSize sizeHint() const override { return {420, 320}; }

 signals:
  void NodeClicked(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  TCatchmentDiagram diagram_;
  std::vector<double> values_;
  QString title_;
  bool sediment_ = false;
  int selected_ = -1;
};

}  // namespace orvante::gui
