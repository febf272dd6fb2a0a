/*
 * Builds the Home page as a status panel (shield picture, headline, explanation, Turn On and
 * Update buttons) above a grid of seven captioned items, each with an icon and a selectable value.
 * Refresh gathers ProtectionFacts from the Program and the last file-manager answer, turns them
 * with the saved Home settings into a HomeView, and writes the pictures, texts and button
 * visibility from it. Whether a file manager exists comes from a probe that is injected later. The
 * probe is asked when it is set and then every three seconds while the page is visible.
 */
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/pages.h"
#include "ui/widgets.h"

namespace zefo::ui {
namespace {

// The Home page's items, and after them the signature set loaded beside the database.
constexpr const char* kCaptions[HomePageWidget::kItems] = {"+ Real - Time Protection", "+ Auto Scan FlashDisk", "+ Scanning Path",
                                           "+ Use Heuristic",          "+ Program Version",     "+ Database Version",
                                           "+ Signature Set"};

}  // namespace

HomePageWidget::HomePageWidget(Program& program, QWidget* parent) : PageWidget(parent), program_(program) {
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(8, 4, 8, 4);

  auto* status = new QFrame(this);
  status->setObjectName("panel");
  auto* top = new QGridLayout(status);
  top->setContentsMargins(16, 12, 16, 12);
  // The starting picture is only a placeholder: the Refresh at the end of the constructor replaces
  // it with shield_ok or shield_bad.
  shield_ = new PictureLabel("shield_ok", 84, status);
  lbSec_ = new QLabel(status);
  // Refresh compares this property with the size it wants, so the headline is restyled only when
  // its length crosses the 16-character threshold.
  lbSec_->setProperty("zefoBaseStyle", "font-size: 22pt; font-weight: bold;");
  lbSec_->setWordWrap(true);
  means_ = new QLabel(status);
  means_->setObjectName("caption");
  means_->setWordWrap(true);
  auto* sub = means_;
  turn_on_ = new QPushButton("Turn On", status);
  update_ = new QPushButton("Update", status);
  update_->setIcon(QIcon(":/zefo/update.svg"));
  turn_on_->setCursor(Qt::PointingHandCursor);
  update_->setCursor(Qt::PointingHandCursor);
  // The shield spans all three rows in column 0. The texts span columns 1 to 3, and the buttons
  // sit in row 2, columns 1 and 2. Column 3's stretch keeps the buttons packed to the left.
  top->addWidget(shield_, 0, 0, 3, 1);
  top->addWidget(lbSec_, 0, 1, 1, 3);
  top->addWidget(sub, 1, 1, 1, 3);
  top->addWidget(turn_on_, 2, 1);
  top->addWidget(update_, 2, 2);
  top->setColumnStretch(3, 1);
  top->setHorizontalSpacing(14);
  page->addWidget(status);

  auto* items = new QFrame(this);
  items->setObjectName("panel");
  auto* grid = new QGridLayout(items);
  grid->setContentsMargins(16, 10, 16, 10);
  grid->setVerticalSpacing(9);
  // Row i holds item i. Refresh relies on the same index to pair each icon and value with
  // kCaptions[i].
  for (int i = 0; i < kItems; ++i) {
    icons_[i] = new PictureLabel("status_on", 16, items);
    auto* caption = new QLabel(kCaptions[i], items);
    caption->setObjectName("caption");
    values_[i] = new QLabel(items);
    values_[i]->setProperty("zefoBaseStyle", "font-weight: bold;");
    values_[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(icons_[i], i, 0);
    grid->addWidget(caption, i, 1);
    grid->addWidget(values_[i], i, 2);
  }
  grid->setColumnMinimumWidth(1, 170);
  grid->setColumnStretch(2, 1);
  // The stretch factor of 1 gives this panel all spare height, so the status panel keeps its
  // natural height.
  page->addWidget(items, 1);

  connect(turn_on_, &QPushButton::clicked, this, [this] {
    program_.settings().ClickTurnOn();
    Refresh();
  });
  connect(update_, &QPushButton::clicked, this, [this] { program_.ClickWebLink(WebLink::kDownload); });
  // The timer only updates the cached flag and does not redraw. The main window's next periodic
  // Refresh shows the change. While the page is hidden, or before a probe is set, the old value
  // stays.
  connect(&probe_timer_, &QTimer::timeout, this, [this] {
    if (file_manager_probe_ && isVisible()) file_manager_ = file_manager_probe_();
  });
  Refresh();
}

// The probe is asked at once, so facts() is current before the timer's first 3000 ms tick. An
// empty probe leaves the flag false. Calling this again replaces the probe and restarts the timer.
void HomePageWidget::SetFileManagerProbe(std::function<bool()> probe) {
  file_manager_probe_ = std::move(probe);
  file_manager_ = file_manager_probe_ && file_manager_probe_();
  probe_timer_.start(3000);
  Refresh();
}

ProtectionFacts HomePageWidget::facts() const {
  ProtectionFacts f;
  // The switch counts as on if either the saved Home setting or the live protection flag is set.
  f.switch_on = program_.settings().home().picSec || program_.protection_active().load();
  f.file_manager = file_manager_;
  f.on_access = program_.on_access_active();
  return f;
}

void HomePageWidget::Refresh() {
  const ProtectionFacts f = facts();
  const HomeView h = HonestHome(program_.settings().home(), f);
  const QString means = QString::fromStdString(ProtectorNote(WhatProtects(f), f.switch_on));
  // The text is set only when it differs, which spares a relayout on each timer-driven Refresh.
  if (means_->text() != means) means_->setText(means);
  shield_->SetPicture(h.picSec ? "shield_ok" : "shield_bad");
  // A status longer than the switch's own few words ("Not protected: no file manager to follow")
  // takes a smaller size and may wrap, so that it is read whole.
  const char* size = h.lbSec.text.size() > 16 ? "font-size: 15pt; font-weight: bold;" : "font-size: 22pt; font-weight: bold;";
  if (lbSec_->property("zefoBaseStyle").toString() != size) {
    lbSec_->setProperty("zefoBaseStyle", size);
    lbSec_->setProperty("zefoColour", QVariant());  // drawn again below with the new size
  }
  Draw(lbSec_, h.lbSec);
  turn_on_->setVisible(h.jcbutton9);
  update_->setVisible(h.cmdUpdate);
  const ScannerView scan = program_.scanner().view();
  const AboutView& about = program_.about();
  // These arrays follow kCaptions' order. The Scanning Path value is the scanner's path, converted
  // from the machine path to the host path. The Signature Set entry comes from the About model,
  // not the Home view.
  const Label values[kItems] = {h.label15, h.label19, HostPathLabel(program_, scan.label20), h.label6, h.label11, h.lbl,
                                about.lSet};
  const bool on[kItems] = {h.picSec1, h.picSec2, true, h.picSec4, true, h.picwang, about.set_on};
  for (int i = 0; i < kItems; ++i) {
    Draw(values_[i], values[i]);
    // Item 5 (Database Version) shows the update picture whenever picture4 is set, whatever
    // picwang says. Otherwise each item shows status_on or status_off from its entry in on.
    icons_[i]->SetPicture(i == 5 && h.picture4 ? "update" : on[i] ? "status_on" : "status_off");
  }
}

}  // namespace zefo::ui
