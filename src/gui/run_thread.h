// TRunThread: computes one run of the workflow (TRunTask::Compute) on a thread of its own, so
// the windows stay responsive during a run. It touches no widget: each element's progress
// leaves it as the Progress signal, which Qt queues to the thread the window lives on, and
// QThread's finished signal tells the window that the task's result is ready.
#pragma once

#include <QThread>
#include <memory>

#include "app/workflow.h"

namespace orvante::gui {

class TRunThread : public QThread {
  Q_OBJECT

 public:
  TRunThread(std::shared_ptr<TRunTask> task, QObject* parent = nullptr);
  // Asks the run to stop and waits for the thread's end.
  ~TRunThread() override;

  // The task; its result may be read once the thread has finished.
  TRunTask& Task() { return *task_; }

 signals:
  // Percent of elements done and index of the element computing, once per element.
  void Progress(int percent, int index);

 protected:
  void run() override;

 private:
  std::shared_ptr<TRunTask> task_;
};

}  // namespace orvante::gui
