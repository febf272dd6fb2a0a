/*
 * Supplies the program's look: colours from the page models, pictures from the compiled-in
 * resource set, a dark style sheet and a matching palette. Each function that reads a resource
 * path calls EnsurePictures first, which registers the resources once per process. ApplyTheme sets
 * the palette and then the style sheet on the application. The sheet decides the look of the
 * widgets it names, and the palette covers the rest.
 */
#include "ui/theme.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

// The pictures are compiled into the library; a static library must register them itself.
static void InitPictures() { Q_INIT_RESOURCE(assets); }

namespace zefo::ui {

// Q_INIT_RESOURCE cannot be used inside a namespace, which is why the call sits in the global
// InitPictures. A function-local static is initialised once, even with several threads, so
// registration happens on the first call only.
void EnsurePictures() {
  static const bool done = (InitPictures(), true);
  (void)done;
}

// A model colour keeps red in the low byte, green in the next and blue in the third, so 0x0000FF
// gives red 255, green 0 and blue 0. The substitutions apply only when on_dark is true and only to
// the four named colours; any other value is converted byte by byte.
QColor ToQColor(Colour c, bool on_dark) {
  if (on_dark) {
    if (c == kBlack) return QColor("#e8eaed");
    if (c == kDarkRed) return QColor("#ef5350");
    if (c == kGreen) return QColor("#66bb6a");
    if (c == kRed) return QColor("#ff5252");
  }
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The resource path is built as :/zefo/<name>.svg, so name carries no extension.
QIcon Picture(const QString& name) {
  EnsurePictures();
  return QIcon(":/zefo/" + name + ".svg");
}

QPixmap PicturePixmap(const QString& name, int logical_size, qreal dpr) {
  EnsurePictures();
  QSvgRenderer renderer(":/zefo/" + name + ".svg");
  // The pixmap is sized in device pixels and then tagged with dpr, so it lays out at logical_size.
  // For example, 64 at a ratio of 2 gives a 128 by 128 pixmap that takes up 64 by 64 logical
  // pixels.
  QPixmap pm(QSize(logical_size, logical_size) * dpr);
  // A new QPixmap has undefined contents, so it is cleared to transparent before the SVG is
  // painted over it.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  // render with no target rectangle fills the whole paint device, scaling the SVG to the square.
  renderer.render(&p);
  pm.setDevicePixelRatio(dpr);
  return pm;
}

QString StyleSheet() {
  // The sheet points checked boxes at :/zefo/check_mark.svg, so the resources must be registered
  // before the sheet is applied.
  EnsurePictures();
  return R"(
QWidget { color: #e8eaed; font-family: "Arial"; font-size: 9pt; }
QLabel#title { font-size: 13pt; font-weight: bold; color: #ffffff; }
QLabel#heading { font-weight: bold; color: #90caf9; }
QLabel#caption { color: #b0bec5; }
QLabel#link { color: #bbdefb; }
QPushButton { background: #1565c0; border: 1px solid #1e88e5; border-radius: 3px; padding: 4px 12px; color: #ffffff; }
QPushButton:hover { background: #1e88e5; }
QPushButton:pressed { background: #0d47a1; }
QPushButton:disabled { background: #3a3d42; border-color: #45484e; color: #80868b; }
QPushButton#nav { background: transparent; border: none; padding: 2px; }
QPushButton#nav:hover { background: #3a3d42; }
QCheckBox { spacing: 8px; }
QCheckBox::indicator { width: 14px; height: 14px; border: 1px solid #78909c; border-radius: 2px; background: #2f3237; }
QCheckBox::indicator:checked { background: #1e88e5; border-color: #64b5f6; image: url(:/zefo/check_mark.svg); }
QCheckBox::indicator:indeterminate { background: #607d8b; }
QProgressBar { border: 1px solid #45484e; border-radius: 3px; background: #2a2c30; text-align: center; color: #ffffff; height: 18px; }
QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #1565c0, stop:1 #42a5f5); }
QTableView, QTreeView { background: #fbfbfc; alternate-background-color: #f1f4f8; color: #202124; gridline-color: #d5d9de;
             selection-background-color: #1e88e5; selection-color: #ffffff; font-family: "Arial"; border: 1px solid #45484e; }
QTableView QWidget { color: #202124; }
QHeaderView { background: #e3e7ec; }
QHeaderView::section { background: #e3e7ec; color: #202124; border: none; border-right: 1px solid #c9ced4;
                       border-bottom: 1px solid #c9ced4; padding: 3px 4px; font-weight: bold; }
QListWidget { background: #fbfbfc; color: #202124; border: 1px solid #45484e; }
QTextEdit, QPlainTextEdit, QLineEdit { background: #fbfbfc; color: #202124; border: 1px solid #45484e; }
QLineEdit { padding: 2px 4px; selection-background-color: #1e88e5; }
QFrame#panel { background: rgba(255,255,255,0.035); border: 1px solid #3f434a; border-radius: 6px; }
QGroupBox { border: 1px solid #3f434a; border-radius: 6px; margin-top: 14px; padding: 8px; font-weight: bold; color: #90caf9; }
QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0 4px; }
QMenu { background: #2f3237; color: #e8eaed; border: 1px solid #45484e; }
QMenu::item:selected { background: #1e88e5; }
QMenu::separator { height: 1px; background: #45484e; margin: 3px 6px; }
QDialog, QMessageBox, QFileDialog, QInputDialog { background: #2b2d31; }
QAbstractItemView { background: #fbfbfc; alternate-background-color: #f1f4f8; color: #202124;
                    selection-background-color: #1e88e5; selection-color: #ffffff; border: 1px solid #45484e; }
QAbstractItemView QWidget { color: #202124; }
QComboBox, QAbstractSpinBox { background: #fbfbfc; color: #202124; border: 1px solid #45484e; border-radius: 2px;
                              padding: 2px 6px; selection-background-color: #1e88e5; selection-color: #ffffff; }
QComboBox:disabled, QAbstractSpinBox:disabled, QLineEdit:disabled { background: #3a3d42; color: #80868b; }
QComboBox QAbstractItemView { border: 1px solid #45484e; }
QToolButton { background: transparent; border: 1px solid transparent; border-radius: 3px; padding: 2px; color: #e8eaed; }
QToolButton:hover { background: #3a3d42; border-color: #45484e; }
QFileDialog QLabel, QInputDialog QLabel, QDialog QLabel { color: #e8eaed; }
QToolTip { background: #ffffe1; color: #202124; border: 1px solid #767676; }
)";
}

QPalette Palette() {
  // The same colours for what the style sheet does not name: dark surfaces with light text,
  // light fields with dark text.
  QPalette p;
  // surface and text are the dark window colours, and field and field_text the light input
  // colours. They are the same values the style sheet uses.
  const QColor surface("#2b2d31"), text("#e8eaed"), field("#fbfbfc"), field_text("#202124");
  p.setColor(QPalette::Window, surface);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, field);
  p.setColor(QPalette::AlternateBase, QColor("#f1f4f8"));
  p.setColor(QPalette::Text, field_text);
  p.setColor(QPalette::PlaceholderText, QColor("#80868b"));
  p.setColor(QPalette::Button, QColor("#3a3d42"));
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, QColor("#ffffff"));
  p.setColor(QPalette::Highlight, QColor("#1e88e5"));
  p.setColor(QPalette::HighlightedText, QColor("#ffffff"));
  p.setColor(QPalette::ToolTipBase, QColor("#ffffe1"));
  p.setColor(QPalette::ToolTipText, field_text);
  p.setColor(QPalette::Link, QColor("#90caf9"));
  // setColor without a group sets every colour group. These three lines override only the disabled
  // group, greying the text of disabled widgets.
  p.setColor(QPalette::Disabled, QPalette::WindowText, QColor("#80868b"));
  p.setColor(QPalette::Disabled, QPalette::Text, QColor("#80868b"));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor("#80868b"));
  return p;
}

void ApplyTheme(QApplication& app) {
  // The palette goes first and the sheet second; the style sheet wins for every widget and state
  // it names.
  app.setPalette(Palette());
  app.setStyleSheet(StyleSheet());
}

}  // namespace zefo::ui
