// Small widgets of the windows: a left-menu picture button whose highlighted look the main
// window's model decides, a picture that reports the mouse over it, a clickable label, and
// a label drawn from a model Label.
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <functional>

#include "scan/page_controls.h"

namespace zefo::ui {

class MenuPictureButton : public QAbstractButton {
  Q_OBJECT
 public:
  MenuPictureButton(const QString& picture, const QString& caption, QWidget* parent = nullptr);
  void SetHighlighted(bool on);
  QSize sizeHint() const override { return {120, 44}; }
  std::function<void()> on_hover;

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;

 private:
  QString picture_;
  bool highlighted_ = false;
};

// A large button of the scanner page: picture, caption and a wrapped description.
class ScanKindButton : public QAbstractButton {
  Q_OBJECT
 public:
  ScanKindButton(const QString& picture, const QString& caption, const QString& description, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {240, 110}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }

 private:
  QString picture_, description_;
};

// A picture (an SVG of the resources) that reports clicks and the mouse over it.
class PictureLabel : public QLabel {
  Q_OBJECT
 public:
  PictureLabel(const QString& picture, int size, QWidget* parent = nullptr);
  void SetPicture(const QString& picture);
  std::function<void()> on_click, on_hover;
  std::function<void(QMouseEvent*)> on_press;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  QString picture_;
  int size_;
};

// A text label that acts on a click and reports the mouse (header links, web links).
class LinkLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;
  void SetUnderlined(bool on);
  std::function<void()> on_click, on_hover;
  std::function<void(QMouseEvent*)> on_press;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent*) override;
};

// Sets a label's text and colour from the model.
void Draw(QLabel* label, const Label& model);

}  // namespace zefo::ui
