// The look of the windows: geometry in twips turned into logical pixels (15 twips a pixel;
// Qt scales logical pixels with the screen's device pixel ratio), the colours of the page
// models, the pictures of the program's resources and its style sheet.
#pragma once

#include <QColor>
#include <QPalette>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include "scan/page_controls.h"

class QApplication;

namespace zefo::ui {

constexpr int kTwipsPerPixel = 15;
constexpr int Px(int twips) { return twips / kTwipsPerPixel; }

// A model colour (red in the low byte). Dark red and green are lightened a little for the
// dark window background, where the model's values read poorly; black becomes the text colour.
QColor ToQColor(Colour c, bool on_dark = true);

// A picture of the resources by name ("pic1", "logo", "menu_home"), drawn at a logical size.
QIcon Picture(const QString& name);
QPixmap PicturePixmap(const QString& name, int logical_size, qreal device_pixel_ratio);

QString StyleSheet();
// The colours of every window, dialog and message box: what the style sheet does not name.
QPalette Palette();
// Gives the application the program's look: its palette and its style sheet. Every dialog,
// message box and balloon the program opens is drawn in it.
void ApplyTheme(QApplication& app);

// Registers the compiled-in pictures (done by the functions above; for direct use of paths).
void EnsurePictures();

}  // namespace zefo::ui
