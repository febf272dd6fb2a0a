// Runs work on the windows' thread: at once when called there, otherwise queued to it while
// the calling (worker) thread waits for the result. A worker's message box is shown this way.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <functional>

namespace zefo::ui {

template <typename T>
T OnGuiThread(const std::function<T()>& work) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() == app->thread()) return work();
  T result{};
  QMetaObject::invokeMethod(app, [&] { result = work(); }, Qt::BlockingQueuedConnection);
  return result;
}

}  // namespace zefo::ui
