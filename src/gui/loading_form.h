// TForm2, the loading window: a modal dialog whose buttons call the loading operations of
// TLoadingWindow and whose fields show the texts it keeps (the picked paths and the two
// LOADED / NOT LOADED status texts). OK closes it with the OK result, Annulla with Cancel;
// closing it by its frame or Escape counts as closed otherwise.
#pragma once

#include <QDialog>
#include <functional>

#include "app/loading_window.h"

class QLabel;
class QLineEdit;

namespace orvante::gui {

class TForm2 : public QDialog {
  Q_OBJECT

 public:
  TForm2(TLoadingWindow& window, QWidget* parent = nullptr);

  // How the window was closed.
  TModalResult Result() const { return result_; }

 private:
  // Runs a button's operation and shows the fields as the operation left them, also when
  // it failed.
  void Act(const std::function<void()>& operation);
  void ShowFields();

  TLoadingWindow& window_;
  TModalResult result_ = TModalResult::Closed;
  QLineEdit* edit1_;
  QLineEdit* edit2_;
  QLabel* label3_;
  QLabel* label4_;
};

}  // namespace orvante::gui
