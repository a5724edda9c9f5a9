// TForm1, the main window of the desktop program: title, status lines, the running display
// (random bit strings, progress bar, element number), the picture and the buttons. It is
// thin: every button calls an operation of the workflow, and the workflow shows its texts
// through the TWorkflowView operations this window implements. Controls carry their names as
// object names ("Label6", "BitBtn3", "ProgressBar1"), so tests find them.
//
// A run executes on the toolkit's one thread; the workflow lets the window process pending
// events once per element. While it is under way the workflow keeps LOAD, RUN, RESULTS and
// REPORT disabled, and this window also keeps EXIT disabled and refuses to be closed, because
// the run works on the loaded records that closing would free.
#pragma once

#include <QWidget>
#include <filesystem>

#include "app/workflow.h"

namespace orvante::gui {

class TForm1 : public QWidget, public TWorkflowView {
  Q_OBJECT

 public:
  // startDir: the installation folder (the working directory at start-up).
  explicit TForm1(std::filesystem::path startDir, QWidget* parent = nullptr);

  // The window's creation event: reset display and workflow, status, installation check.
  // False when the check failed and the window has closed (the program then ends).
  bool Start();

  TOrvanteWorkflow& Workflow() { return workflow_; }

  // TWorkflowView
  void ShowMessage(const std::string& text) override;
  std::optional<std::filesystem::path> OpenFileDialog(const TOpenDialogRequest& request) override;
  TModalResult ShowLoadingWindow(TLoadingWindow& window) override;
  void ShowGraphWindow(TGraphWindow& window) override;
  void SetLabel(std::string_view name, const std::string& text) override;
  void SetProgress(int percent) override;
  void SetButtonEnabled(std::string_view name, bool enabled) override;
  void Refresh() override;
  void CloseMainWindow() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void StartRunClicked();
  // The window over which a message box or dialog opens: the open modal window, or this one.
  QWidget* DialogParent();

  TOrvanteWorkflow workflow_;
  bool closedByWorkflow_ = false;
};

}  // namespace orvante::gui
