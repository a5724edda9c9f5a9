// Painting of the catchment diagram (see catchment_diagram_view.h).
#include "gui/catchment_diagram_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace orvante::gui {

namespace {

// Lays out catchment elements on a grid of equal cells, paints them with their links and legend,
// and turns a click back into a node index. The setters only store what they are given and request
// a repaint. Painting and hit testing both take their boxes from NodeRect, so a click matches the
// drawing at the current widget size. Values and selection refer to nodes by index alone, and
// setting a new diagram leaves both as they were.
constexpr double Margin = 12.0;
constexpr double LegendHeight = 34.0;
constexpr double PlaneBox = 0.62;  // share of a cell's width and height a plane's box takes
constexpr double ChannelHeight = 0.28;
constexpr double ArrowHead = 7.0;

// White at 0, the full colour at 1.
QColor Shade(double fraction, bool sediment) {
  const QColor full = sediment ? QColor(140, 80, 20) : QColor(20, 70, 200);
  const double f = std::clamp(fraction, 0.0, 1.0);
  // Each channel runs linearly from 1 down to the full colour's: at fraction 0.5 the blue scale's
  // red is 1 - 0.5 * (1 - 20/255), about 0.54.
  return QColor::fromRgbF(1.0 - f * (1.0 - full.redF()), 1.0 - f * (1.0 - full.greenF()),
                          1.0 - f * (1.0 - full.blueF()));
}

}  // namespace

TCatchmentDiagramView::TCatchmentDiagramView(QWidget* parent) : QWidget(parent) {
  setObjectName("CatchmentDiagram");
  setMinimumSize(320, 240);
}

void TCatchmentDiagramView::SetDiagram(const TCatchmentDiagram& diagram) {
  diagram_ = diagram;
  update();
}

void TCatchmentDiagramView::SetValues(std::vector<double> values, const QString& title,
                                      bool sediment) {
  values_ = std::move(values);
  title_ = title;
  sediment_ = sediment;
  update();
}

void TCatchmentDiagramView::SetSelected(int index) {
  selected_ = index;
  update();
}

// The index must be that of an existing node; it is not checked. With a widget 424 wide and 4
// columns a cell is 100 wide, so a node in column 1 is centred at x = 162 and its box runs from
// 131 to 193.
QRectF TCatchmentDiagramView::NodeRect(int index) const {
  // The lower bound of 1 keeps the cell size positive when the widget is smaller than its margins.
  const double width = std::max(1.0, this->width() - 2 * Margin);
  const double height = std::max(1.0, this->height() - 2 * Margin - LegendHeight);
  const double cellWidth = width / std::max(1, diagram_.Columns);
  const double cellHeight = height / std::max(1, diagram_.Rows);
  const TDiagramNode& node = diagram_.Nodes[index];
  const QPointF centre(Margin + (node.Column + 0.5) * cellWidth,
                       Margin + (node.Row + 0.5) * cellHeight);
  const bool plane = node.Kind == TElementKind::Plane;
  const double w = cellWidth * PlaneBox;
  // A channel's bar stops growing at 28 pixels, which it reaches in a cell 100 pixels high.
  const double h = plane ? cellHeight * PlaneBox : std::min(cellHeight * ChannelHeight, 28.0);
  return {centre.x() - w / 2, centre.y() - h / 2, w, h};
}

void TCatchmentDiagramView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), Qt::white);
  if (diagram_.Nodes.empty()) {
    painter.drawText(rect(), Qt::AlignCenter, "No run");
    return;
  }
  // Starting from 0 leaves the scale at 0 when there are no positive values; the division by it
  // below is skipped then.
  double largest = 0.0;
  for (const double value : values_) largest = std::max(largest, value);

  // Arrows from each contributor's right-hand side to its receiver.
  painter.setPen(QPen(QColor(90, 90, 90), 1.5));
  painter.setBrush(QColor(90, 90, 90));
  // Links are painted before the boxes, so a box covers any arrow that crosses it.
  for (const TDiagramLink& link : diagram_.Links) {
    const QRectF from = NodeRect(link.From);
    const QRectF to = NodeRect(link.To);
    const QPointF start(from.right(), from.center().y());
    QPointF end(to.left(), to.center().y());
    if (link.Side == TInflowSide::Left) end = QPointF(to.center().x(), to.top());
    if (link.Side == TInflowSide::Right) end = QPointF(to.center().x(), to.bottom());
    painter.drawLine(start, end);
    // Runs from the tip back along the shaft, so the two barbs at 0.4 radian either side lie
    // behind the tip: about 6.4 pixels back and 2.7 to each side. The sines are negated because y
    // grows downwards.
    const QLineF line(end, start);
    const double angle = std::atan2(-line.dy(), line.dx());
    QPainterPath head;
    head.moveTo(end);
    head.lineTo(end +
                QPointF(std::cos(angle + 0.4) * ArrowHead, -std::sin(angle + 0.4) * ArrowHead));
    head.lineTo(end +
                QPointF(std::cos(angle - 0.4) * ArrowHead, -std::sin(angle - 0.4) * ArrowHead));
    head.closeSubpath();
    painter.drawPath(head);
  }

  // The elements, coloured by their value, with their numbers.
  QFont font = painter.font();
  font.setBold(true);
  painter.setFont(font);
  for (std::size_t i = 0; i < diagram_.Nodes.size(); ++i) {
    const TDiagramNode& node = diagram_.Nodes[i];
    const QRectF box = NodeRect(static_cast<int>(i));
    // A node without a value counts as 0 and is painted white.
    const double value = i < values_.size() ? values_[i] : 0.0;
    const QColor fill = Shade(largest > 0.0 ? value / largest : 0.0, sediment_);
    QPen outline(node.Outlet ? QColor(230, 180, 0) : QColor(40, 40, 40), node.Outlet ? 3.0 : 1.0);
    // Selection replaces the outlet's yellow outline; its label still marks it.
    if (static_cast<int>(i) == selected_) outline = QPen(Qt::red, 3.0);
    painter.setPen(outline);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 4, 4);
    // The number turns white at about 0.88 of the blue scale and 0.73 of the brown one.
    painter.setPen(fill.lightnessF() < 0.5 ? Qt::white : Qt::black);
    const QString text = QString::number(node.ElementNo) + (node.Outlet ? " outlet" : "");
    painter.drawText(box, Qt::AlignCenter, text);
  }

  // The legend: the scale from 0 to the largest value.
  painter.setFont(QFont());
  const QRectF scale(Margin, height() - LegendHeight + 4, 160, 12);
  // Two stops are enough because Shade is linear between its ends.
  QLinearGradient gradient(scale.topLeft(), scale.topRight());
  gradient.setColorAt(0, Shade(0, sediment_));
  gradient.setColorAt(1, Shade(1, sediment_));
  painter.setPen(QColor(40, 40, 40));
  painter.setBrush(gradient);
  painter.drawRect(scale);
  painter.drawText(QPointF(scale.right() + 8, scale.bottom()),
                   QString("%1: 0 to %2").arg(title_).arg(largest, 0, 'g', 4));
  painter.drawText(QPointF(Margin, height() - 4.0),
                   "Arrows: which element drains into which; planes as blocks, channels as bars");
}

// A click outside the boxes emits nothing, and a hit does not change the selection here; that
// takes a call to SetSelected.
void TCatchmentDiagramView::mousePressEvent(QMouseEvent* event) {
  for (std::size_t i = 0; i < diagram_.Nodes.size(); ++i) {
    if (NodeRect(static_cast<int>(i)).contains(event->position())) {
      emit NodeClicked(static_cast<int>(i));
      return;
    }
  }
}

}  // namespace orvante::gui
