/*
 * Puts the AuthoringTool model behind a small tool window of four text boxes and three buttons.
 * Each button copies the boxes into the model's view, runs the matching command on the model, then
 * copies the view back into the boxes, so the model alone holds the state between clicks.
 */
#include "ui/authoring_window.h"

#include <QGridLayout>
#include <QPlainTextEdit>
#include <QPushButton>

namespace zefo::ui {
namespace {

// Every box is 46 pixels high; only the first keeps its vertical scroll bar always shown.
QPlainTextEdit* Box(QWidget* parent, bool scroll) {
  auto* t = new QPlainTextEdit(parent);
  t->setVerticalScrollBarPolicy(scroll ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
  t->setFixedHeight(46);
  return t;
}

}  // namespace

AuthoringWindow::AuthoringWindow(AuthoringTool* tool, FileSystem* fs, QWidget* parent)
    : QWidget(parent, Qt::Tool), tool_(tool), fs_(fs) {
  setObjectName("frIcon");
  setWindowTitle(" ICON");
  setFixedSize(520, 250);
  setStyleSheet("#frIcon { background: #2b2d31; }");
  setAttribute(Qt::WA_StyledBackground);
  auto* g = new QGridLayout(this);
  text1_ = Box(this, true);
  text2_ = Box(this, false);
  text3_ = Box(this, false);
  text4_ = Box(this, false);
  auto* get = new QPushButton(kGetChecksum, this);
  auto* enc = new QPushButton(kEncrypt, this);
  auto* dec = new QPushButton(kDecrypt, this);
  g->addWidget(text1_, 0, 0, 1, 2);
  g->addWidget(get, 1, 0);
  g->addWidget(text2_, 1, 1);
  g->addWidget(enc, 2, 0);
  g->addWidget(text3_, 2, 1);
  g->addWidget(dec, 3, 0);
  g->addWidget(text4_, 3, 1);
  g->setColumnStretch(1, 1);
  ToBoxes();
  // FromBoxes must come first so the command sees what was typed; ToBoxes then shows the command's
  // results.
  const auto run = [this](void (AuthoringTool::*command)()) {
    FromBoxes();
    (tool_->*command)();
    ToBoxes();
  };
  connect(get, &QPushButton::clicked, this, [run] { run(&AuthoringTool::ClickGetChecksum); });
  connect(enc, &QPushButton::clicked, this, [run] { run(&AuthoringTool::ClickEncrypt); });
  connect(dec, &QPushButton::clicked, this, [run] { run(&AuthoringTool::ClickDecrypt); });
}

void AuthoringWindow::FromBoxes() {
  // Trims the text; if it starts with '/', the text is taken as a host path and mapped to the
  // machine. An empty mapping leaves the text as typed.
  const auto path = [this](QPlainTextEdit* box) {
    std::string text = box->toPlainText().trimmed().toStdString();
    if (!text.empty() && text[0] == '/') {
      const std::string machine = fs_->ToMachinePath(text);
      if (!machine.empty()) text = machine;
    }
    return text;
  };
  AuthoringToolView& v = tool_->view();
  v.text1 = path(text1_);
  // The second box is passed on exactly as typed, neither trimmed nor mapped as a path.
  v.text2 = text2_->toPlainText().toStdString();
  v.text3 = path(text3_);
  v.text4 = path(text4_);
}

void AuthoringWindow::ToBoxes() {
  const AuthoringToolView& v = tool_->view();
  // Replaces all four boxes, so any text the command clears in the view is cleared on screen too.
  text1_->setPlainText(QString::fromStdString(v.text1));
  text2_->setPlainText(QString::fromStdString(v.text2));
  text3_->setPlainText(QString::fromStdString(v.text3));
  text4_->setPlainText(QString::fromStdString(v.text4));
}

}  // namespace zefo::ui
