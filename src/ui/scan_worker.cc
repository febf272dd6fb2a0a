#include "ui/scan_worker.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace zefo::ui {

ScanWorker::~ScanWorker() { Join(); }

bool ScanWorker::Start(std::function<void()> scan) {
  if (busy_.exchange(true)) return false;
  if (thread_.joinable()) thread_.join();
  thread_ = std::thread([this, scan = std::move(scan)] {
    scan();
    busy_ = false;
    QMetaObject::invokeMethod(this, [this] { emit finished(); }, Qt::QueuedConnection);
  });
  return true;
}

void ScanWorker::Join() {
  // A scan that waits for a message box needs this thread's events to get its answer.
  while (busy_ && QCoreApplication::instance()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  if (thread_.joinable()) thread_.join();
}

}  // namespace zefo::ui
