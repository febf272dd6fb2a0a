/*
 * Assembles the frameless main window by hand, at fixed pixel positions. It has a header with the
 * logo, product texts, links and minimise/close pictures, a left menu of picture buttons, and a
 * stack of six pages. Hover and click handlers report to the Program's window model and then call
 * Refresh. Refresh reads MainWindowView and applies menu highlights, link underlines, button
 * backgrounds and the open page, then redraws only that page. A 100 ms timer repeats Refresh while
 * the window is shown and not minimised. Two one-second timers tick the scanner. Resizing
 * stretches the page area and keeps the header's right-hand widgets at their distance from the
 * right edge.
 */
#include "ui/main_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QSizeGrip>
#include <QStackedWidget>
#include <QSvgRenderer>
#include <QWindow>

#include "ui/theme.h"
#include "ui/widgets.h"
#include "ui/window_drag.h"

namespace zefo::ui {
namespace {

// The designed window size, in twips, is converted to pixels by Px for the minimum size.
constexpr int kWidthTwips = 10695, kHeightTwips = 7455;
// This is the page area at the designed size. resizeEvent adds the window's growth beyond its
// minimum to its width and height.
constexpr QRect kContent(140, 86, 566, 400);

struct MenuEntry {
  const char* picture;
  const char* caption;
  Page page;
};
// The entry index i is cast to MenuButton when hovered, so this order must match that enumeration
// as well as kMenuButtonCount.
constexpr MenuEntry kMenu[kMenuButtonCount] = {
    {"menu_home", "Home", Page::kHome},     {"menu_scanner", "Scanner", Page::kScanner},
    {"menu_setting", "Setting", Page::kSetting}, {"menu_tool", "Tools", Page::kTools},
    {"menu_about", "About", Page::kAbout},
};

// adjustSize runs before the label is returned, so callers can read its real width. The year label
// is placed from the name's width this way.
QLabel* HeaderText(const QString& text, const QString& style, QWidget* parent, const QPoint& at) {
  auto* l = new QLabel(text, parent);
  l->setStyleSheet(style);
  l->adjustSize();
  l->move(at);
  return l;
}

}  // namespace

MainWindow::MainWindow(Program& program, const ToolPageFactories& tools, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), program_(program) {
  setObjectName("frMain");
  setWindowTitle(kProgramCaption);
  setWindowIcon(Picture("logo"));
  // The designed size is the default and the least; the window grows with the desktop.
  setMinimumSize(Px(kWidthTwips), Px(kHeightTwips));
  resize(minimumSize());
  setMouseTracking(true);
  // The drag helper exists before the icon's click handler, which asks it whether the press turned
  // into a drag.
  drag_ = new WindowDrag(this);

  // Header.
  auto* icon = new PictureLabel("logo", 52, this);
  icon->move(14, 12);
  icon->setCursor(Qt::PointingHandCursor);
  icon->setToolTip("Click Me Go to ZEFO Website official !!!");
  icon->on_click = [this] {
    if (!drag_->moved_since_press()) program_.ClickWebLink(WebLink::kSite);  // a drag from the icon is no click
  };
  QLabel* name = HeaderText("ZEFO Antivirus Plus", "font-size: 19pt; font-weight: bold; color: #ffffff;", this, {76, 10});
  QLabel* year = HeaderText("2015", "font-size: 8pt; color: #bbdefb;", this, {name->x() + name->width() + 6, 16});
  QLabel* tagline = HeaderText("Security for Windows", "font-size: 9pt; color: #e3f2fd;", this, {78, 46});
  HeaderText("Version 2.3", "font-size: 8pt; color: #90caf9;", this, {230, 48});
  for (QLabel* l : {name, year, tagline}) {
    l->setAttribute(Qt::WA_TransparentForMouseEvents);  // presses reach the window: a drag surface
  }
  drag_->AddSurface(icon);
  auto* facebook = new LinkLabel("like ZEFO At Facebook", this);
  facebook->setObjectName("link");
  facebook->setToolTip("Like Me in Facebook Now !!!");
  facebook->setCursor(Qt::PointingHandCursor);
  facebook->adjustSize();
  // width() here is still the minimum size set above. The distance recorded in right_anchored_
  // later keeps this offset as the window grows.
  facebook->move(width() - facebook->width() - 18, 54);
  facebook->on_click = [this] { program_.ClickWebLink(WebLink::kSocial); };
  label34_ = new LinkLabel("About ZEFO", this);
  label9_ = new LinkLabel("Quarantine", this);
  // Labels are laid out right to left, starting 90 px from the edge, with a 16 px gap. For
  // example, if "About ZEFO" is 70 px wide, it lands at width−160 and the next label ends at
  // width−176.
  int x = width() - 90;
  for (LinkLabel* l : {label34_, label9_}) {
    l->setObjectName("link");
    l->setCursor(Qt::PointingHandCursor);
    l->setStyleSheet("font-weight: bold;");
    l->adjustSize();
    l->move(x - l->width(), 14);
    x = l->x() - 16;
  }
  label9_->on_click = [this] { OpenPage(Page::kQuarantine); };
  label34_->on_click = [this] { OpenPage(Page::kAbout); };
  label9_->on_hover = [this] { program_.window().HoverHeaderLink(true); Refresh(); };
  label34_->on_hover = [this] { program_.window().HoverHeaderLink(false); Refresh(); };
  min_ = new PictureLabel("minimise", 24, this);
  close_ = new PictureLabel("close", 24, this);
  min_->move(width() - 66, 8);
  close_->move(width() - 36, 8);
  min_->setToolTip("Minimize");
  min_->setCursor(Qt::PointingHandCursor);
  close_->setCursor(Qt::PointingHandCursor);
  min_->on_hover = [this] { program_.window().HoverMinimiseNormal(); Refresh(); };
  close_->on_hover = [this] { program_.window().HoverCloseNormal(); Refresh(); };
  // The Program is told of the minimise before the window itself is minimised.
  min_->on_click = [this] {
    program_.Minimise();
    showMinimized();
  };
  close_->on_click = [this] { close(); };

  // Left menu.
  for (int i = 0; i < kMenuButtonCount; ++i) {
    menu_[i] = new MenuPictureButton(kMenu[i].picture, kMenu[i].caption, this);
    menu_[i]->setObjectName(kMenu[i].caption);
    // The buttons stack 50 px apart from y = 96, so the fourth (i = 3) starts at y = 246.
    menu_[i]->setGeometry(4, 96 + i * 50, 124, 44);
    menu_[i]->on_hover = [this, i] {
      program_.window().HoverMenuButton(static_cast<zefo::MenuButton>(i));
      Refresh();
    };
    const Page target = kMenu[i].page;
    connect(menu_[i], &QAbstractButton::clicked, this, [this, target] { OpenPage(target); });
  }

  // Pages, in the order of Page.
  stack_ = new QStackedWidget(this);
  stack_->setGeometry(kContent);
  grip_ = new QSizeGrip(this);
  grip_->setObjectName("sizeGrip");
  grip_->resize(16, 16);
  // The header's right side keeps its place at the right edge.
  for (QWidget* w : std::initializer_list<QWidget*>{facebook, label34_, label9_, min_, close_}) {
    // Each offset is taken while the window has its minimum width. Creating these widgets after a
    // resize would record wrong offsets.
    right_anchored_.push_back({w, width() - w->x()});
  }
  // The order must match Page. Refresh uses the page's enum value both as the stack index and as
  // the index into pages_.
  pages_ = {new HomePageWidget(program_, stack_),       new ScannerPageWidget(program_, stack_),
            new SettingPageWidget(program_, stack_),    new ToolsPageWidget(program_, tools, stack_),
            new QuarantinePageWidget(program_, stack_), new AboutPageWidget(program_, stack_)};
  for (PageWidget* p : pages_) stack_->addWidget(p);

  connect(&refresh_, &QTimer::timeout, this, [this] {
    if (isVisible() && !isMinimized()) Refresh();  // nothing to draw while in the tray
  });
  refresh_.start(100);
  // Unlike refresh_, the scanner's ticks run even while the window is hidden or minimised.
  connect(&tm_buff_, &QTimer::timeout, this, [this] { program_.scanner().TickBuff(); });
  connect(&tm_speed_, &QTimer::timeout, this, [this] { program_.scanner().TickSpeed(); });
  tm_buff_.start(1000);
  tm_speed_.start(1000);

  // The shortcut only emits authoringToolRequested. Whoever connects to that signal decides what
  // opens.
  auto* tool = new QShortcut(QKeySequence("Ctrl+Shift+F12"), this);
  connect(tool, &QShortcut::activated, this, &MainWindow::authoringToolRequested);
  Refresh();
}

void MainWindow::OpenPage(Page p) {
  program_.OpenPage(p);
  Refresh();
}

void MainWindow::Refresh() {
  const MainWindowView& v = program_.window().view();
  for (int i = 0; i < kMenuButtonCount; ++i) {
    // The highlighted twin shows where the normal picture is hidden, and for the open page.
    menu_[i]->SetHighlighted(!v.normal_shown[i] || kMenu[i].page == v.page);
  }
  // The mouse-over looks of minimise and close: a lit background behind the picture.
  const auto look = [](QWidget* w, const QString& sheet) {
    // The sheet is set only when it changes, because setting a style sheet restyles the widget on
    // every 100 ms Refresh.
    if (w->styleSheet() != sheet) w->setStyleSheet(sheet);
  };
  // picture1 and picture2 true mean the plain look. False means the pointer is over the button, so
  // the lit background is drawn.
  look(min_, v.picture1 ? "" : "background: rgba(255,255,255,0.18); border-radius: 4px;");
  look(close_, v.picture2 ? "" : "background: #c62828; border-radius: 4px;");
  label9_->SetUnderlined(v.label9_underlined);
  label34_->SetUnderlined(v.label34_underlined);
  // Only the visible page is refreshed. Hidden pages redraw when they are opened.
  const int index = static_cast<int>(v.page);
  if (stack_->currentIndex() != index) stack_->setCurrentIndex(index);
  pages_[index]->Refresh();
}

// For a window 100 px wider than its minimum, the stack becomes 666 px wide. Its height grows the
// same way.
void MainWindow::resizeEvent(QResizeEvent* e) {
  // The content area grows with the window; the lists in the pages stretch with it.
  stack_->setGeometry(kContent.x(), kContent.y(), kContent.width() + width() - minimumWidth(),
                      kContent.height() + height() - minimumHeight());
  for (const auto& [w, from_right] : right_anchored_) w->move(width() - from_right, w->y());
  // The grip is kept at the bottom-right corner and raised above the stack, which could otherwise
  // cover it.
  grip_->move(width() - grip_->width(), height() - grip_->height());
  grip_->raise();
  QWidget::resizeEvent(e);
}

void MainWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  EnsurePictures();
  QSvgRenderer background(QString(":/zefo/background.svg"));
  // The picture is drawn for the designed size: a larger window stretches its parts, not its
  // header's height or the left menu's width.
  const qreal w = width(), h = height(), body = h - 80 - 8;
  // Each band maps a rectangle of the 713×497 designed picture onto the window. The header and
  // bottom strip stretch only sideways, the left menu only downward, and the content area both
  // ways.
  const struct {
    QRectF from, to;
  } parts[] = {
      {{0, 0, 713, 80}, {0, 0, w, 80}},
      {{0, 80, 132, 409}, {0, 80, 132, body}},
      {{132, 80, 581, 409}, {132, 80, w - 132, body}},
      {{0, 489, 713, 8}, {0, h - 8, w, 8}},
  };
  for (const auto& part : parts) {
    background.setViewBox(part.from);
    p.setClipRect(part.to);  // the picture's other parts lie outside the view box
    background.render(&p, part.to);
  }
}

// A redraw happens only when the model reports that leaving a hovered item changed something.
void MainWindow::mouseMoveEvent(QMouseEvent*) {
  if (program_.window().HoverBackground()) Refresh();
}

void MainWindow::closeEvent(QCloseEvent* e) {
  // The Program decides the outcome from whether the window is minimised. Only kExit lets the
  // close proceed.
  switch (program_.CloseMainWindow(isMinimized())) {
    case CloseOutcome::kStayOpen:
      e->ignore();
      break;
    case CloseOutcome::kHide:
      e->ignore();
      // For kHide, the window is minimised before it is hidden.
      showMinimized();
      hide();
      break;
    case CloseOutcome::kMinimise:
      e->ignore();
      showMinimized();
      break;
    case CloseOutcome::kExit:
      e->accept();
      // The signal is emitted after the event is accepted. The window itself does not end the
      // application.
      emit exitRequested();
      break;
  }
}

void MainWindow::changeEvent(QEvent* e) {
  // Only gaining activation counts. Losing it passes straight to the base class.
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) {
    program_.ActivateMainWindow();
    Refresh();
  }
  QWidget::changeEvent(e);
}

}  // namespace zefo::ui
