// What the workflow of the desktop program needs from its windows, and nothing more: message
// boxes, the file-open dialog, the two modal dialog windows, the texts of the main window's
// labels, its progress bar and button states, and repainting. A window toolkit implements it;
// the tests implement it with a recording double. No toolkit type appears here.
//
// Controls are named as the windows name them: labels "Label2" .. "Label8", "Label15" and
// "Label16" of the main window; buttons "BitBtn1" (GENERATE REPORT), "BitBtn2" (WIEW RESULTS),
// "BitBtn3" (RUN SIMULATION) and "BitBtn4" (LOAD DATA FILES). Message texts use "\r\n" for a
// line break, as the workflow's texts are written. The main window's Memo1 (a text box under
// the progress bar) takes its text through SetLabel too.
//
// Errors: an operation of the workflow or of the two dialog windows may raise (a spreadsheet
// that does not convert, a malformed row, a graph script that cannot be written). The window
// that called it catches the error in its event handler, shows its text (what()) in an error
// dialog and stays as it was; nothing may raise through the toolkit's event loop.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvante {

struct TRunSettings;
class TLoadingWindow;
class TGraphWindow;

// How a modal dialog window was closed.
enum class TModalResult { OK, Cancel, Closed };

// A file-open dialog: only existing files can be picked. `Filter` lists pairs of a caption
// and a mask separated by "|" ("catchment (*.xls)|*.xls|anyfile |*.*"); `FilterIndex` (from
// 1) selects the pair shown first; `DefaultExtension` has no dot.
struct TOpenDialogRequest {
  std::string Title;
  std::string Filter;
  int FilterIndex = 1;
  std::string DefaultExtension;
  std::filesystem::path InitialDirectory;
};

class TWorkflowView {
 public:
  virtual ~TWorkflowView() = default;

  // A modal message box with an OK button; returns when the user has closed it.
  virtual void ShowMessage(const std::string& text) = 0;

  // The picked file, or nothing when the user cancelled the dialog.
  virtual std::optional<std::filesystem::path> OpenFileDialog(
      const TOpenDialogRequest& request) = 0;

  // Shows the loading window modally over the main window; its buttons call the
  // operations of `window`, whose fields hold the texts to show. Returns how it was closed.
  virtual TModalResult ShowLoadingWindow(TLoadingWindow& window) = 0;

  // Shows the graph window modally; its controls read and set the fields of `window`, and
  // CREATE GRAPH calls window.CreateGraphClicked(). Returns when it is closed.
  virtual void ShowGraphWindow(TGraphWindow& window) = 0;

  // The GENERAL SETUP window, modal: shows `text` (the simulation set-up of the catchment) and
  // the run settings; the user's changes are written into `settings` when it is closed with
  // OK, and left out otherwise.
  virtual void ShowSetupWindow(const std::string& text, TRunSettings& settings) = 0;

  // The text of a label of the main window.
  virtual void SetLabel(std::string_view name, const std::string& text) = 0;

  // The main window's progress bar, 0 to 100.
  virtual void SetProgress(int percent) = 0;

  // Enables or disables a button of the main window.
  virtual void SetButtonEnabled(std::string_view name, bool enabled) = 0;

  // Repaints the open windows and processes pending events (the workflow runs on the
  // toolkit's one thread; during a run this keeps the windows alive).
  virtual void Refresh() = 0;

  // Closes the main window, which ends the program.
  virtual void CloseMainWindow() = 0;
};

}  // namespace orvante
