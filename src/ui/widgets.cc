/*
 * Paints the small window widgets and forwards their mouse input. MenuPictureButton and
 * ScanKindButton paint their whole look in paintEvent from their own state (highlighted, pressed,
 * hovered, enabled). PictureLabel and LinkLabel hand a press, a click and the mouse entering to
 * optional callbacks. Draw copies a model Label onto a QLabel and changes its text or style sheet
 * only when they differ, which saves needless restyles and repaints.
 */
#include "ui/widgets.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOption>

#include "ui/theme.h"

namespace zefo::ui {

MenuPictureButton::MenuPictureButton(const QString& picture, const QString& caption, QWidget* parent)
    : QAbstractButton(parent), picture_(picture) {
  setText(caption);
  setCursor(Qt::PointingHandCursor);
  setMouseTracking(true);
}

void MenuPictureButton::SetHighlighted(bool on) {
  // Repaints only on a real change.
  if (on == highlighted_) return;
  highlighted_ = on;
  update();
}

void MenuPictureButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The highlight is inset 4 px left and right and 3 px top and bottom, with its gradient running
  // left to right.
  const QRectF r = QRectF(rect()).adjusted(4, 3, -4, -3);
  if (highlighted_) {
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, QColor("#1565c0"));
    g.setColorAt(1, QColor("#1e88e5"));
    QPainterPath path;
    path.addRoundedRect(r, 6, 6);
    p.fillPath(path, g);
  }
  const int icon = 22;
  // Centres the 22 px icon vertically: its top is the rect's centre minus 11.
  p.drawPixmap(QPointF(r.left() + 10, r.center().y() - icon / 2.0), PicturePixmap(picture_, icon, devicePixelRatioF()));
  QFont f = font();
  f.setBold(true);
  f.setPointSizeF(10);
  p.setFont(f);
  p.setPen(highlighted_ ? QColor("#ffffff") : QColor("#cfd8dc"));
  // The caption starts 42 px into the rect: a 10 px margin, the 22 px icon and a 10 px gap.
  p.drawText(r.adjusted(10 + icon + 10, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
}

void MenuPictureButton::enterEvent(QEnterEvent*) {
  if (on_hover) on_hover();
}

ScanKindButton::ScanKindButton(const QString& picture, const QString& caption, const QString& description,
                               QWidget* parent)
    : QAbstractButton(parent), picture_(picture), description_(description) {
  setText(caption);
  setCursor(Qt::PointingHandCursor);
  // Without WA_Hover, underMouse() changes would not trigger repaints, and paintEvent relies on
  // them for the hover look.
  setAttribute(Qt::WA_Hover);
}

void ScanKindButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const bool hover = isEnabled() && underMouse();
  QPainterPath path;
  path.addRoundedRect(r, 8, 8);
  // Pressed beats hover, which beats normal. A disabled button never shows hover because hover
  // requires isEnabled().
  p.fillPath(path, isDown() ? QColor("#294a70") : hover ? QColor("#37506e") : QColor("#2f3237"));
  p.setPen(QPen(hover ? QColor("#42a5f5") : QColor("#3f434a"), 1));
  p.drawPath(path);
  // The background and border are already drawn at full opacity, so only the icon and texts are
  // dimmed.
  if (!isEnabled()) p.setOpacity(0.45);
  const int icon = 44;
  p.drawPixmap(QPointF(16, 16), PicturePixmap(picture_, icon, devicePixelRatioF()));
  QFont f = font();
  f.setBold(true);
  f.setPointSizeF(12);
  p.setFont(f);
  p.setPen(QColor("#ffffff"));
  // The text box starts at 16 + 44 + 14 = 74 px and is r.width() - 90 px wide, leaving about a 16
  // px right margin.
  const QRectF text(16 + icon + 14, 16, r.width() - icon - 46, r.height() - 28);
  p.drawText(text, Qt::AlignLeft | Qt::AlignTop, this->text());
  f.setBold(false);
  f.setPointSizeF(9);
  p.setFont(f);
  p.setPen(QColor("#b0bec5"));
  p.drawText(text.adjusted(0, 24, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, description_);
}

PictureLabel::PictureLabel(const QString& picture, int size, QWidget* parent)
    : QLabel(parent), picture_(picture), size_(size) {
  setFixedSize(size, size);
  setMouseTracking(true);
}

void PictureLabel::SetPicture(const QString& picture) {
  if (picture == picture_) return;
  picture_ = picture;
  update();
}

void PictureLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QStyleOption option;
  option.initFrom(this);
  // Draws any style sheet background first, so the pixmap lies on top of it.
  style()->drawPrimitive(QStyle::PE_Widget, &option, &p, this);  // a style sheet's background
  p.drawPixmap(0, 0, PicturePixmap(picture_, size_, devicePixelRatioF()));
}

void PictureLabel::mousePressEvent(QMouseEvent* e) {
  if (on_press) on_press(e);
  e->accept();  // a control's press is its own: it never reaches the window behind it
}

void PictureLabel::mouseReleaseEvent(QMouseEvent* e) {
  // A click needs a left release inside the widget, so a press dragged off and released elsewhere
  // does nothing.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && on_click) on_click();
}

void PictureLabel::enterEvent(QEnterEvent*) {
  if (on_hover) on_hover();
}

void LinkLabel::SetUnderlined(bool on) {
  QFont f = font();
  if (f.underline() == on) return;
  f.setUnderline(on);
  setFont(f);
}

void LinkLabel::mousePressEvent(QMouseEvent* e) {
  if (on_press) on_press(e);
  e->accept();  // a control's press is its own: it never reaches the window behind it
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && on_click) on_click();
}

void LinkLabel::enterEvent(QEnterEvent*) {
  if (on_hover) on_hover();
}

void Draw(QLabel* label, const Label& model) {
  // Windows line ends become plain newlines before the comparison, so an unchanged text is not set
  // again.
  const QString text = QString::fromStdString(model.text).replace("\r\n", "\n");
  if (label->text() != text) label->setText(text);
  const QString style = "color: " + ToQColor(model.colour).name() + ";";
  // The last colour rule is cached in a property. The sheet is rebuilt as zefoBaseStyle plus the
  // colour only when that rule changes; an unset base reads as empty.
  if (label->property("zefoColour").toString() != style) {
    label->setProperty("zefoColour", style);
    QString sheet = label->property("zefoBaseStyle").toString() + style;
    label->setStyleSheet(sheet);
  }
}

}  // namespace zefo::ui
