#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "ui/pages.h"
#include "ui/result_list_view.h"

namespace zefo::ui {
namespace {

// A tool page whose tool is not part of this build yet: what it will do.
QWidget* PendingTool(const char* what, QWidget* parent) {
  auto* w = new QWidget(parent);
  auto* l = new QVBoxLayout(w);
  auto* text = new QLabel(what, w);
  text->setObjectName("caption");
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignCenter);
  l->addWidget(text, 1);
  return w;
}

}  // namespace

ToolsPageWidget::ToolsPageWidget(Program& program, const ToolPageFactories& factories, QWidget* parent)
    : PageWidget(parent), program_(program) {
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(8, 0, 8, 4);
  nav_ = MakeNavigationBar(this);
  page->addWidget(nav_.bar);
  stack_ = new QStackedWidget(this);
  page->addWidget(stack_, 1);
  for (int i = 0; i < kToolPageCount; ++i) {
    QWidget* w = nullptr;
    if (factories.pages[i]) {
      w = factories.pages[i](program_, stack_);
    } else if (i == 0 || i == 1) {
      // The process list and the drive list are drawn from their models as they fill.
      ResultList* list = i == 0 ? &program_.lists().process : &program_.lists().dlock;
      auto* view = new ResultListView(list, stack_);
      view->setObjectName(i == 0 ? "lvProcess" : "lvDlock");
      lists_.push_back(view);
      w = view;
    } else if (i == 2) {
      w = PendingTool("Set Attribute: gives every folder below a drive or folder the attributes you choose, "
                      "undoing the hidden and system marks that worms leave.", stack_);
    } else {
      w = PendingTool("Registry Tweaker: puts back the policy values that worms change.", stack_);
    }
    stack_->addWidget(w);
  }
  connect(nav_.back, &QPushButton::clicked, this, [this] {
    program_.window().ClickBackTool();
    Refresh();
  });
  connect(nav_.forward, &QPushButton::clicked, this, [this] {
    program_.window().ClickNextTool();
    Refresh();
  });
  Refresh();
}

void ToolsPageWidget::Refresh() {
  const MainWindowView& v = program_.window().view();
  DrawNavigation(nav_, v.lTool, v.cBackM1, v.cNextM1);
  stack_->setCurrentIndex(v.x_tool_index_pic);
  for (ResultListView* l : lists_) l->Refresh();
}

}  // namespace zefo::ui
