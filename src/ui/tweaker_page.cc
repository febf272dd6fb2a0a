/*
 * Draws the registry tweak page as a view over program_.tweaker(). Each entry of TweakBoxes()
 * becomes a tri-state check box in the frame its entry names, and its index in that list is the
 * index passed to ClickBox and read back through value(). A box click, "Apply Setting" or "Cancel"
 * first acts on the model and then calls Refresh, which redraws every box and both text fields
 * from the model. Typing in the owner or organization field writes straight into the model without
 * a redraw.
 */
#include "ui/tweaker_page.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <map>

namespace zefo::ui {
namespace {

// A model value of 1 draws as checked and 2 as partially checked; every other value, such as 0, -1
// or 3, draws as unchecked.
Qt::CheckState StateOf(int value) {
  return value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked;
}

}  // namespace

TweakerPage::TweakerPage(Program& program, QWidget* parent) : QWidget(parent), program_(program) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(4, 4, 4, 4);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(4);
  // Frames in two columns: the left one System, Desktop and Start Menu, Control Panel; the
  // right one Windows Explorer and the owner.
  const std::map<std::string, std::pair<int, int>> place = {
      {"System", {0, 0}}, {"Desktop and Start Menu", {1, 0}}, {"Control Panel", {2, 0}}, {"Windows Explorer", {0, 1}}};
  std::map<std::string, QVBoxLayout*> frames;
  // The map iterates in key order rather than the order written above, which is harmless because
  // each frame's grid cell comes from its own pair.
  for (const auto& [caption, at] : place) {
    auto* frame = new QGroupBox(QString::fromStdString(caption), this);
    frame->setObjectName("frame");
    auto* l = new QVBoxLayout(frame);
    l->setContentsMargins(6, 4, 4, 4);
    l->setSpacing(2);
    frames[caption] = l;
    // The Explorer frame spans rows 0 and 1 of column 1, which leaves row 2 of column 1 free for
    // the owner frame added below.
    grid->addWidget(frame, at.first, at.second, caption == "Windows Explorer" ? 2 : 1, 1);
  }
  const std::vector<TweakBox>& tweaks = TweakBoxes();
  for (size_t i = 0; i < tweaks.size(); ++i) {
    auto* box = new QCheckBox(tweaks[i].caption, this);
    box->setObjectName(tweaks[i].name);
    box->setTristate(true);
    // Each tweak's frame name must be one of the four captions in place, since frames is looked up
    // by that name.
    frames[tweaks[i].frame]->addWidget(box);
    // Below the frame's visible area in the page's design: loaded and saved, never seen.
    if (std::string(tweaks[i].name) == "NoUserNameInStartMenu") box->setVisible(false);
    // i is captured by value, so each box reports its own TweakBoxes() index. Refresh then redraws
    // the box from the model, so the state shown after a click is whatever ClickBox stored, not
    // the check box's own next state.
    connect(box, &QCheckBox::clicked, this, [this, i] {
      program_.tweaker().ClickBox(i);
      Refresh();
    });
    boxes_.push_back(box);
  }
  auto* owner = new QGroupBox("Register Owner and Organization", this);
  owner->setObjectName("frame");
  auto* og = new QGridLayout(owner);
  og->setContentsMargins(8, 4, 8, 4);
  txtOwner_ = new QLineEdit(owner);
  txtOwner_->setObjectName("txtOwner");
  txtOrg_ = new QLineEdit(owner);
  txtOrg_->setObjectName("txtOrg");
  og->addWidget(new QLabel("Owner", owner), 0, 0);
  og->addWidget(txtOwner_, 0, 1);
  og->addWidget(new QLabel("Organization", owner), 1, 0);
  og->addWidget(txtOrg_, 1, 1);
  grid->addWidget(owner, 2, 1);
  // textEdited fires only on user edits and not on setText, so Refresh writing the fields does not
  // write the same text back into the model.
  connect(txtOwner_, &QLineEdit::textEdited, this, [this](const QString& t) { program_.tweaker().set_owner(t.toStdString()); });
  connect(txtOrg_, &QLineEdit::textEdited, this,
          [this](const QString& t) { program_.tweaker().set_organization(t.toStdString()); });
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  auto* save = new QPushButton("Apply Setting", this);
  save->setObjectName("cSave");
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("cCancelRegT");
  buttons->addWidget(save);
  buttons->addWidget(cancel);
  grid->addLayout(buttons, 3, 0, 1, 2);
  // Row 4 is empty; its stretch takes any spare height so the frames and buttons stay at the top.
  grid->setRowStretch(4, 1);
  // The Explorer frame holds the longest captions.
  grid->setColumnStretch(0, 3);
  grid->setColumnStretch(1, 5);
  buttons->setSpacing(8);
  connect(save, &QPushButton::clicked, this, [this] {
    program_.tweaker().ApplySetting();
    Refresh();
  });
  // Cancel has the model read the settings again and then redraws from that read.
  connect(cancel, &QPushButton::clicked, this, [this] {
    program_.tweaker().GetRegTweakSetting();
    Refresh();
  });
  Refresh();
}

void TweakerPage::Refresh() {
  RegistryTweaker& t = program_.tweaker();
  for (size_t i = 0; i < boxes_.size(); ++i) {
    // The blocker silences the box's signals while its state is set from the model.
    const QSignalBlocker block(boxes_[i]);
    boxes_[i]->setCheckState(StateOf(t.value(i)));
  }
  const QString owner = QString::fromStdString(t.owner()), org = QString::fromStdString(t.organization());
  // setText is called only when the text differs, so a redraw after a box click does not reset the
  // cursor in a field the user is editing.
  if (txtOwner_->text() != owner) txtOwner_->setText(owner);
  if (txtOrg_->text() != org) txtOrg_->setText(org);
}

}  // namespace zefo::ui
