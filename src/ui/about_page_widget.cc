/*
 * Builds the About page: a navigation bar above a stacked widget that holds, in order, the members
 * page, the credits list and the definition-info page. Everything is created once in the
 * constructor. Refresh later pulls the navigation state, the shown page index and the three
 * definition texts from the Program's models, then redraws the virus list.
 */
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/about_texts.h"
#include "ui/pages.h"
#include "ui/result_list_view.h"
#include "ui/widgets.h"

namespace zefo::ui {
namespace {

// Sets the object name only when one is given; the caption and heading labels are marked this way.
QLabel* Text(const QString& text, QWidget* parent, const char* name = nullptr) {
  auto* l = new QLabel(text, parent);
  if (name) l->setObjectName(name);
  return l;
}

QWidget* MembersPage(QWidget* parent) {
  auto* w = new QWidget(parent);
  auto* g = new QGridLayout(w);
  g->setContentsMargins(16, 10, 16, 10);
  // The logo spans rows 0 to 3 of column 0, beside the name and the two version rows.
  g->addWidget(new PictureLabel("logo", 96, w), 0, 0, 4, 1, Qt::AlignTop);
  auto* name = Text("ZEFO Antivirus Plus", w);
  name->setStyleSheet("font-size: 16pt; font-weight: bold;");
  g->addWidget(name, 0, 1, 1, 2);
  g->addWidget(Text("Program Version", w, "caption"), 1, 1);
  g->addWidget(Text(": 2.3", w), 1, 2);
  g->addWidget(Text("Release", w, "caption"), 2, 1);
  g->addWidget(Text(": 24 January 2015", w), 2, 2);
  auto* roles = new QGroupBox("ZEFO official", w);
  auto* rl = new QGridLayout(roles);
  for (size_t i = 0; i < kAboutRoles.size(); ++i) {
    rl->addWidget(Text(kAboutRoles[i].role, roles, "caption"), static_cast<int>(i), 0);
    rl->addWidget(Text(kAboutRoles[i].who, roles), static_cast<int>(i), 1);
  }
  // The roles box spans all three columns under the logo.
  g->addWidget(roles, 4, 0, 1, 3);
  // The stretch in column 2 and in the empty row 5 takes the spare space, so the contents stay at
  // the top left.
  g->setColumnStretch(2, 1);
  g->setRowStretch(5, 1);
  return w;
}

QWidget* CreditsPage(QWidget* parent) {
  auto* list = new QListWidget(parent);
  for (const char* credit : kAboutCredits) list->addItem(credit);
  return list;
}

}  // namespace

AboutPageWidget::AboutPageWidget(Program& program, QWidget* parent) : PageWidget(parent), program_(program) {
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(8, 0, 8, 4);
  // The arrows only report the click to the window model; the page and arrows change once Refresh
  // reads the model again.
  nav_ = MakeNavigationBar(this, [this] { program_.window().ClickBackAbout(); },
                           [this] { program_.window().ClickForwardAbout(); });
  page->addWidget(nav_.bar);
  stack_ = new QStackedWidget(this);
  page->addWidget(stack_, 1);
  // The order of addWidget fixes the stack indexes, 0 for members, 1 for credits and 2 for info,
  // which x_about_index_pic selects.
  stack_->addWidget(MembersPage(stack_));
  stack_->addWidget(CreditsPage(stack_));

  auto* info = new QWidget(stack_);
  auto* g = new QGridLayout(info);
  g->setContentsMargins(2, 2, 2, 2);
  auto* definition = new QGroupBox("Definition Info", info);
  auto* dl = new QGridLayout(definition);
  dl->addWidget(Text("Database Virus             :", definition, "caption"), 0, 0);
  // These three labels start empty and are filled from the about model on each Refresh.
  lDB_ = Text("", definition);
  dl->addWidget(lDB_, 0, 1);
  dl->addWidget(Text("Database Definition       :", definition, "caption"), 1, 0);
  lDate_ = Text("", definition);
  dl->addWidget(lDate_, 1, 1);
  dl->addWidget(Text("Signature Set                :", definition, "caption"), 2, 0);
  lSet_ = Text("", definition);
  lSet_->setWordWrap(true);
  dl->addWidget(lSet_, 2, 1);
  auto* program_info = new QGroupBox("Program Info", info);
  auto* pl = new QVBoxLayout(program_info);
  pl->addWidget(Text("Program Version            : 2.3", program_info, "caption"));
  pl->addWidget(Text("Devoloper                       : ZEFO official", program_info, "caption"));
  g->addWidget(definition, 0, 0);
  g->addWidget(program_info, 0, 1);
  g->addWidget(Text("Virus List :", info, "heading"), 1, 0, 1, 2);
  // The list view shows the lists model's vir_lst through the environment's file system and
  // redraws on its own Refresh.
  lvVirLst_ = new ResultListView(&program_.lists().vir_lst, program_.environment().fs, info);
  lvVirLst_->setObjectName("lvVirLst");
  g->addWidget(lvVirLst_, 2, 0, 1, 2);
  g->addWidget(Text("Total Heuristic : 14", info, "caption"), 3, 0);
  auto* made = Text("Made In Indonesia", info, "caption");
  made->setAlignment(Qt::AlignRight);
  g->addWidget(made, 3, 1);
  g->setRowStretch(2, 1);
  stack_->addWidget(info);

  // Called once here so that the first showing already matches the models.
  Refresh();
}

void AboutPageWidget::Refresh() {
  const MainWindowView& v = program_.window().view();
  DrawNavigation(nav_, v.lAbout, v.cBackAbout, v.cForwardAbout);
  // Switches the stack to whichever page the window model currently holds.
  stack_->setCurrentIndex(v.x_about_index_pic);
  lDB_->setText(QString::fromStdString(program_.about().lDB.text));
  lDate_->setText(QString::fromStdString(program_.about().lDate.text));
  lSet_->setText(QString::fromStdString(program_.about().lSet.text));
  lvVirLst_->Refresh();
}

}  // namespace zefo::ui
