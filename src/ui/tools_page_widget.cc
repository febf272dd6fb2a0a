/*
 * Builds the Tools page: a navigation bar above a stack of tool pages, one per index up to
 * kToolPageCount. A page whose factory is supplied comes from that factory; otherwise index 0 gets
 * the process page, 1 the disk lock page, 2 the attribute page, and any other index the tweaker
 * page. The process and attribute pages share the icons_ member. Refresh redraws the bar from the
 * main window's view, shows the stack index that view names, and refreshes each built-in page that
 * was made.
 */
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "ui/pages.h"
#include "ui/result_list_view.h"
#include "ui/tool_pages.h"
#include "ui/tweaker_page.h"

namespace zefo::ui {

ToolsPageWidget::ToolsPageWidget(Program& program, const ToolPageFactories& factories, QWidget* parent)
    : PageWidget(parent), program_(program), icons_(&program.files(), &applications_) {
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(8, 0, 8, 4);
  nav_ = MakeNavigationBar(this, [this] { program_.window().ClickBackTool(); },
                           [this] { program_.window().ClickNextTool(); });
  page->addWidget(nav_.bar);
  stack_ = new QStackedWidget(this);
  page->addWidget(stack_, 1);
  // A page made by a factory leaves its built-in pointer null, and Refresh skips null pointers, so
  // a factory page is never refreshed from here.
  for (int i = 0; i < kToolPageCount; ++i) {
    QWidget* w = nullptr;
    if (factories.pages[i]) {
      w = factories.pages[i](program_, stack_);
    } else if (i == 0) {
      process_ = new ProcessPage(program_, &icons_, stack_);
      w = process_;
    } else if (i == 1) {
      lock_ = new DiskLockPage(program_, stack_);
      w = lock_;
    } else if (i == 2) {
      attributes_ = new AttributePage(program_, &icons_, stack_);
      w = attributes_;
    } else {
      tweaker_ = new TweakerPage(program_, stack_);
      w = tweaker_;
    }
    stack_->addWidget(w);
  }
  Refresh();
}

void ToolsPageWidget::Refresh() {
  const MainWindowView& v = program_.window().view();
  DrawNavigation(nav_, v.lTool, v.cBackM1, v.cNextM1);
  // The current tool page is always the one the model's view names, so the Back and Next callbacks
  // only change the model and rely on a later Refresh to move the stack.
  stack_->setCurrentIndex(v.x_tool_index_pic);
  if (process_) process_->Refresh();
  if (lock_) lock_->Refresh();
  if (attributes_) attributes_->Refresh();
  if (tweaker_) tweaker_->Refresh();
}

}  // namespace zefo::ui
