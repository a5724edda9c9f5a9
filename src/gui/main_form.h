// TForm1, the main window of the desktop program: title, status lines, the running display
// (random bit strings, progress bar, element number), the picture and the buttons. It is
// thin: every button calls an operation of the workflow, and the workflow shows its texts
// through the TWorkflowView operations this window implements. Controls carry their names as
// object names ("Label6", "BitBtn3", "ProgressBar1"), so tests find them.
//
// A run is computed on a worker thread (TRunThread) while this window keeps processing its
// events: it repaints, shows each element's progress as it arrives, and takes the CANCEL RUN
// click. The workflow's run state sets every button; while a run is under way only CANCEL
// RUN, HELP and Credits work, and the window refuses to be closed. Besides the buttons and
// the progress bar, the memo Memo1 under the progress bar shows the end-of-run summary.
#pragma once

#include <QWidget>
#include <filesystem>

#include "app/workflow.h"

namespace orvante::gui {

class TRunThread;

class TForm1 : public QWidget, public TWorkflowView {
  Q_OBJECT

 public:
  // startDir: the installation folder (the working directory at start-up).
  explicit TForm1(std::filesystem::path startDir, QWidget* parent = nullptr);
  ~TForm1() override;

  // The window's creation event: reset display and workflow, status, installation check.
  // False when the check failed and the window has closed (the program then ends).
  bool Start();

  TOrvanteWorkflow& Workflow() { return workflow_; }
  // True while a run computes on its worker thread.
  bool RunUnderWay() const { return runThread_ != nullptr; }

  // TWorkflowView
  void ShowMessage(const std::string& text) override;
  std::optional<std::filesystem::path> OpenFileDialog(const TOpenDialogRequest& request) override;
  TModalResult ShowLoadingWindow(TLoadingWindow& window) override;
  void ShowGraphWindow(TGraphWindow& window) override;
  void ShowSetupWindow(const std::string& text, TRunSettings& settings) override;
  void SetLabel(std::string_view name, const std::string& text) override;
  void SetProgress(int percent) override;
  void SetButtonEnabled(std::string_view name, bool enabled) override;
  void Refresh() override;
  void CloseMainWindow() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 signals:
  // A run has ended and the workflow has shown its outcome.
  void RunFinished();

 private:
  void BuildControls();
  // RUN SIMULATION: the workflow's first half here, the run on a worker thread.
  void StartRunClicked();
  // The worker thread has ended: the workflow's second half.
  void RunThreadFinished();
  // The window over which a message box or dialog opens: the open modal window, or this one.
  QWidget* DialogParent();

  TOrvanteWorkflow workflow_;
  bool closedByWorkflow_ = false;
  TRunThread* runThread_ = nullptr;  // the run under way, owned by this window
};

}  // namespace orvante::gui
