// A window double for the workflow tests: it records every message, label text, button state,
// progress value, dialog and repaint in the order they happen, and answers the file dialogs
// and the modal windows from scripted replies.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/graph_window.h"
#include "app/loading_window.h"
#include "app/workflow_state.h"
#include "app/workflow_view.h"

namespace orvante::testing {

class TRecordingView : public TWorkflowView {
 public:
  // What the loading window does while it is open (the user's clicks on its buttons), and
  // how it is closed.
  using TLoadingScript = std::function<TModalResult(TLoadingWindow&)>;
  using TGraphScript = std::function<void(TGraphWindow&)>;

  void ShowMessage(const std::string& text) override {
    Messages.push_back(text);
    Events.push_back("message: " + text);
  }

  std::optional<std::filesystem::path> OpenFileDialog(const TOpenDialogRequest& request) override {
    Dialogs.push_back(request);
    Events.push_back("dialog: " + request.Title);
    if (DialogReplies.empty()) return std::nullopt;
    std::optional<std::filesystem::path> reply = DialogReplies.front();
    DialogReplies.pop_front();
    return reply;
  }

  TModalResult ShowLoadingWindow(TLoadingWindow& window) override {
    Events.push_back("loading window");
    return LoadingScript ? LoadingScript(window) : TModalResult::Closed;
  }

  void ShowGraphWindow(TGraphWindow& window) override {
    Events.push_back("graph window");
    if (GraphScript) GraphScript(window);
  }

  void ShowSetupWindow(const std::string& text, TRunSettings& settings) override {
    Events.push_back("setup window");
    SetupTexts.push_back(text);
    if (SetupScript) SetupScript(settings);
  }

  void SetLabel(std::string_view name, const std::string& text) override {
    Labels[std::string(name)] = text;
  }

  void SetProgress(int percent) override {
    ProgressValues.push_back(percent);
    if (OnProgress) OnProgress(percent);
  }

  void SetButtonEnabled(std::string_view name, bool enabled) override {
    Buttons[std::string(name)] = enabled;
  }

  void Refresh() override { ++Refreshes; }

  void CloseMainWindow() override {
    Closed = true;
    Events.push_back("close");
  }

  // The state of a button; buttons never set read as disabled.
  bool Enabled(const std::string& name) const {
    const auto it = Buttons.find(name);
    return it != Buttons.end() && it->second;
  }

  std::string Label(const std::string& name) const {
    const auto it = Labels.find(name);
    return it == Labels.end() ? std::string() : it->second;
  }

  // Replies of the coming file dialogs in order: a path, or nothing for Cancel. With no
  // reply left, a dialog is cancelled.
  std::deque<std::optional<std::filesystem::path>> DialogReplies;
  TLoadingScript LoadingScript;
  TGraphScript GraphScript;
  std::function<void(int percent)> OnProgress;     // what the user does when the bar moves
  std::function<void(TRunSettings&)> SetupScript;  // the user's changes in GENERAL SETUP

  std::vector<std::string> Messages;
  std::vector<std::string> SetupTexts;
  std::vector<std::string> Events;  // messages, dialogs, windows and closing, in order
  std::vector<TOpenDialogRequest> Dialogs;
  std::map<std::string, std::string> Labels;
  std::map<std::string, bool> Buttons;
  std::vector<int> ProgressValues;
  int Refreshes = 0;
  bool Closed = false;
};

}  // namespace orvante::testing
