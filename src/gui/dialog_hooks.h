// The modal pieces of the desktop program that a test must not wait for: the message box with
// its OK button, the file-open dialog, the error dialog and the modal run of a dialog window.
// The windows call them through one set of replaceable functions; the program uses the
// toolkit's own dialogs, the tests put their stubs in place (TScopedDialogHooks).
#pragma once

#include <QString>
#include <cfenv>
#include <filesystem>
#include <functional>
#include <optional>

#include "app/workflow_view.h"

class QDialog;
class QWidget;

namespace orvante::gui {

struct TDialogHooks {
  // A modal message box with an OK button over `parent`; `text` is the workflow's text, with
  // "\r\n" line breaks.
  std::function<void(QWidget* parent, const QString& text)> Message;
  // A modal file-open dialog; the picked file or nothing when cancelled.
  std::function<std::optional<std::filesystem::path>(QWidget* parent,
                                                     const TOpenDialogRequest& request)>
      OpenFile;
  // The error dialog for an error that left a window action: the error's text and an OK button.
  std::function<void(QWidget* parent, const QString& text)> Error;
  // Shows a dialog window modally and returns when it is closed (QDialog::exec).
  std::function<void(QDialog& dialog)> ExecDialog;
};

// The toolkit's dialogs.
TDialogHooks ToolkitDialogs();

// The hooks in use (the toolkit's dialogs until replaced).
TDialogHooks& DialogHooks();

// Puts other hooks in place for its lifetime and restores the previous ones after.
class TScopedDialogHooks {
 public:
  explicit TScopedDialogHooks(TDialogHooks hooks) : Saved(DialogHooks()) {
    DialogHooks() = std::move(hooks);
  }
  ~TScopedDialogHooks() { DialogHooks() = std::move(Saved); }
  TScopedDialogHooks(const TScopedDialogHooks&) = delete;
  TScopedDialogHooks& operator=(const TScopedDialogHooks&) = delete;

 private:
  TDialogHooks Saved;
};

// Keeps the floating-point status flags of the code that calls the toolkit as they were:
// the toolkit's own arithmetic (layout, painting, fonts) sets flags that, during a run, the
// model's handlers would take for an error of the model, and it must not clear the model's.
// Every window operation that the workflow calls holds one.
class TFloatFlagsKept {
 public:
  TFloatFlagsKept() { std::fegetexceptflag(&Saved, FE_ALL_EXCEPT); }
  ~TFloatFlagsKept() { std::fesetexceptflag(&Saved, FE_ALL_EXCEPT); }
  TFloatFlagsKept(const TFloatFlagsKept&) = delete;
  TFloatFlagsKept& operator=(const TFloatFlagsKept&) = delete;

 private:
  std::fexcept_t Saved;
};

// A workflow text for a toolkit control: "\r\n" line breaks become "\n".
QString DisplayText(const std::string& text);

// Runs a window action with the floating-point error flags cleared first; an error that leaves it
// is shown in the error dialog over `parent` with its text, and the action ends there.
void Guarded(QWidget* parent, const std::function<void()>& action);

}  // namespace orvante::gui
