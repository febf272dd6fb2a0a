// frIcon's maintainer tool: four text boxes and three buttons over the AuthoringTool model.
// The boxes take machine paths or host paths (host paths are mapped to the machine).
#pragma once

#include <QWidget>

#include "app/authoring_tool.h"

class QPlainTextEdit;

namespace zefo::ui {

class AuthoringWindow : public QWidget {
 public:
  AuthoringWindow(AuthoringTool* tool, FileSystem* fs, QWidget* parent = nullptr);

 private:
  void FromBoxes();
  void ToBoxes();

  AuthoringTool* tool_;
  FileSystem* fs_;
  QPlainTextEdit *text1_, *text2_, *text3_, *text4_;
};

}  // namespace zefo::ui
