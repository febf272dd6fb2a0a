// The look of the windows: geometry in twips turned into logical pixels (15 twips a pixel;
// Qt scales logical pixels with the screen's device pixel ratio), the colours of the page
// models, the pictures of the program's resources and its style sheet.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include "scan/page_controls.h"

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

// Registers the compiled-in pictures (done by the functions above; for direct use of paths).
void EnsurePictures();

}  // namespace zefo::ui
