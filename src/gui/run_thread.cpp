// The worker thread of a run (see run_thread.h).
#include "gui/run_thread.h"

namespace orvante::gui {

TRunThread::TRunThread(std::shared_ptr<TRunTask> task, QObject* parent)
    : QThread(parent), task_(std::move(task)) {}

TRunThread::~TRunThread() {
  task_->RequestStop();
  wait();
}

void TRunThread::run() {
  task_->Compute([this](int percent, int index) { emit Progress(percent, index); });
}

}  // namespace orvante::gui
