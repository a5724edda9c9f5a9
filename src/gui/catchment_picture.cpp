// Draws the main window's picture: night sky, rain streaks, two hillslope planes with rills
// meeting at a channel that carries the water to the outlet.
#include "gui/catchment_picture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace orvante::gui {

QPixmap CatchmentPicture(int width, int height) {
  QPixmap picture(width, height);
  picture.fill(Qt::black);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  const double w = width;
  const double h = height;

  // Sky and cloud.
  QLinearGradient sky(0, 0, 0, h * 0.6);
  sky.setColorAt(0, QColor(10, 20, 50));
  sky.setColorAt(1, QColor(0, 0, 0));
  painter.fillRect(QRectF(0, 0, w, h), sky);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(90, 100, 120));
  for (const QRectF& puff : {QRectF(w * 0.15, h * 0.05, w * 0.35, h * 0.18),
                             QRectF(w * 0.35, h * 0.02, w * 0.35, h * 0.22),
                             QRectF(w * 0.55, h * 0.06, w * 0.30, h * 0.16)}) {
    painter.drawEllipse(puff);
  }

  // Rain: short slanted streaks on a regular grid.
  painter.setPen(QPen(QColor(120, 170, 255), 1.2));
  for (int i = 0; i < 14; ++i) {
    for (int j = 0; j < 4; ++j) {
      const double x = w * (0.18 + 0.05 * i) + 6.0 * (j % 2);
      const double y = h * (0.26 + 0.08 * j);
      painter.drawLine(QPointF(x, y), QPointF(x - 3.0, y + 9.0));
    }
  }

  // Two hillslope planes that meet at the channel in the valley bottom.
  const QPointF leftTop(w * 0.02, h * 0.55);
  const QPointF rightTop(w * 0.98, h * 0.50);
  const QPointF valleyNear(w * 0.45, h * 0.98);
  const QPointF valleyFar(w * 0.58, h * 0.62);
  QPainterPath left;
  left.moveTo(leftTop);
  left.lineTo(valleyFar);
  left.lineTo(valleyNear);
  left.lineTo(w * 0.02, h * 0.98);
  left.closeSubpath();
  QPainterPath right;
  right.moveTo(rightTop);
  right.lineTo(w * 0.98, h * 0.98);
  right.lineTo(valleyNear);
  right.lineTo(valleyFar);
  right.closeSubpath();
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(110, 85, 45));
  painter.drawPath(left);
  painter.setBrush(QColor(85, 110, 45));
  painter.drawPath(right);

  // Rills running down each plane toward the channel.
  painter.setPen(QPen(QColor(60, 45, 25), 1.0));
  for (int k = 1; k <= 4; ++k) {
    const double f = k / 5.0;
    painter.drawLine(QPointF(w * (0.02 + 0.08 * f), h * (0.57 + 0.4 * f)),
                     QPointF(w * (0.45 + 0.13 * (1 - f)), h * (0.62 + 0.36 * f)));
    painter.drawLine(QPointF(w * 0.98, h * (0.52 + 0.45 * f)),
                     QPointF(w * (0.45 + 0.13 * (1 - f)), h * (0.62 + 0.36 * f)));
  }

  // The channel and the outlet.
  painter.setPen(QPen(QColor(60, 140, 255), 4.0, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(valleyFar, valleyNear);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 220, 0));
  painter.drawEllipse(valleyNear, 4.0, 4.0);
  return picture;
}

}  // namespace orvante::gui
