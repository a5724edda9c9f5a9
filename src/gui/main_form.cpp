// The main window's controls, laid out at fixed positions on a black, fixed-size window, and
// the TWorkflowView operations that the workflow calls.
#include "gui/main_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>

#include "gui/catchment_picture.h"
#include "gui/dialog_hooks.h"
#include "gui/graph_form.h"
#include "gui/loading_form.h"
#include "gui/run_thread.h"
#include "gui/setup_form.h"

namespace orvante::gui {

namespace {

// The controls below are placed by absolute coordinates within this area, so changing the size
// does not move them.
constexpr int WindowWidth = 680;
constexpr int WindowHeight = 676;

// `name` becomes the object name by which SetLabel finds the label, so it must match the name the
// workflow uses.
QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry,
                 int pointSize = 10, const char* color = "white", bool bold = false) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setGeometry(geometry);
  QFont font = label->font();
  font.setPointSize(pointSize);
  font.setBold(bold);
  label->setFont(font);
  label->setStyleSheet(QString("color: %1;").arg(color));
  return label;
}

QPushButton* AddButton(QWidget* parent, const char* name, const QString& caption,
                       const QRect& geometry, const QString& hint = {}) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setGeometry(geometry);
  button->setToolTip(hint);
  return button;
}

}  // namespace

// The workflow receives this window before its controls exist, since they are built in the body.
// Its first step, WindowCreated, therefore waits for Start.
TForm1::TForm1(std::filesystem::path startDir, QWidget* parent)
    : QWidget(parent), workflow_(*this, std::move(startDir)) {
  BuildControls();
}

void TForm1::BuildControls() {
  setObjectName("Form1");
  setWindowTitle("ORVANTE2010");
  setFixedSize(WindowWidth, WindowHeight);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::black);
  palette.setColor(QPalette::WindowText, Qt::white);
  setPalette(palette);

  AddLabel(this, "Label1", "ORVANTE2010", {20, 8, 440, 60}, 36, "yellow", true);
  // Labels created with an empty text are placeholders; SetLabel can fill them later by name.
  AddLabel(this, "Label16", "", {24, 68, 440, 20}, 11, "yellow");

  auto* image = new QLabel(this);
  image->setObjectName("Image1");
  image->setGeometry(20, 100, 240, 170);
  image->setPixmap(CatchmentPicture(240, 170));

  AddLabel(this, "Label2", "", {280, 100, 200, 30}, 18, "lime", true);
  AddLabel(this, "Label3", "", {280, 135, 200, 30}, 18, "lime", true);
  AddLabel(this, "Label4", "", {280, 170, 200, 30}, 18, "lime", true);
  AddLabel(this, "Label5", "", {280, 215, 200, 24}, 10, "yellow");

  AddLabel(this, "Label6", "", {20, 285, 440, 20});
  AddLabel(this, "Label7", "", {20, 307, 440, 20});
  AddLabel(this, "Label8", "", {20, 329, 440, 20});

  AddLabel(this, "Label11", "Overall Progress", {20, 365, 200, 20});
  AddLabel(this, "Label13", "0 %", {20, 390, 36, 20});
  auto* progress = new QProgressBar(this);
  progress->setObjectName("ProgressBar1");
  progress->setGeometry(60, 390, 380, 20);
  // Matches the percentages given to SetProgress; a progress bar ignores values outside its range.
  progress->setRange(0, 100);
  progress->setValue(0);
  AddLabel(this, "Label12", "100 %", {446, 390, 50, 20});
  AddLabel(this, "Label14", "Element No. ", {20, 418, 90, 20});
  AddLabel(this, "Label15", "", {110, 418, 80, 20});

  // The end-of-run summary: balance lines aligned as the command line prints them.
  auto* memo = new QPlainTextEdit(this);
  // Not a QLabel, but SetLabel reaches it as well, by its second lookup.
  memo->setObjectName("Memo1");
  memo->setGeometry(20, 446, 640, 176);
  memo->setReadOnly(true);
  memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  memo->setPlaceholderText("The summary of the run appears here when it ends.");

  // The buttons are 40 high and each is moved down by 50, which leaves gaps of 10: they start at y
  // = 100, 150, 200, 250 and 300.
  const QRect column(500, 100, 160, 40);
  QPushButton* load = AddButton(this, "BitBtn4", "LOAD DATA FILES", column);
  QPushButton* run = AddButton(this, "BitBtn3", "RUN SIMULATION", column.translated(0, 50));
  QPushButton* results = AddButton(this, "BitBtn2", "WIEW RESULTS", column.translated(0, 100));
  QPushButton* report = AddButton(this, "BitBtn1", "GENERATE REPORT", column.translated(0, 150));
  load->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
  run->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
  results->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
  report->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
  QPushButton* cancel = AddButton(this, "BitBtn5", "CANCEL RUN", column.translated(0, 200),
                                  "STOPS THE RUN; THE EARLIER OUTPUTS ARE KEPT");
  cancel->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
  // Only loading is possible at first; the others stay disabled until SetButtonEnabled is called
  // with their names.
  for (QPushButton* button : {run, results, report, cancel}) button->setEnabled(false);

  // Steps of 165 for a width of 150 put the four buttons at x = 20, 185, 350 and 515, the last
  // ending at 665 of the 680 available.
  const QRect bottom(20, 632, 150, 32);
  QPushButton* setup =
      AddButton(this, "Button2", "GENERAL SETUP", bottom, "CHANGES GENERAL  SIMULATION SETUP");
  QPushButton* help = AddButton(this, "Button6", "HELP", bottom.translated(165, 0),
                                "ON-LINE HELP ( BY html BROWSER)");
  QPushButton* exit =
      AddButton(this, "Button7", "EXIT", bottom.translated(330, 0), "TERMINATE THE PROGRAM");
  QPushButton* credits =
      AddButton(this, "Button8", "Credits", bottom.translated(495, 0),
                DisplayText("ALL THE CREDITS OF THE PRESENTS RELEASE OF\r\nORVANTE2007"));

  // Each button runs its workflow operation through Guarded, so an error ends in a dialog and does
  // not escape into the event loop. RUN SIMULATION has its own method because it also starts a
  // thread.
  connect(load, &QPushButton::clicked, this,
          [this] { Guarded(this, [this] { workflow_.LoadDataFiles(); }); });
  connect(run, &QPushButton::clicked, this, &TForm1::StartRunClicked);
  connect(results, &QPushButton::clicked, this,
          [this] { Guarded(this, [this] { workflow_.ShowResults(); }); });
  connect(report, &QPushButton::clicked, this,
          [this] { Guarded(this, [this] { workflow_.GenerateReport(); }); });
  connect(help, &QPushButton::clicked, this,
          [this] { Guarded(this, [this] { workflow_.ShowHelp(); }); });
  connect(exit, &QPushButton::clicked, this,
          [this] { Guarded(this, [this] { workflow_.ExitProgram(); }); });
  connect(cancel, &QPushButton::clicked, this,
          [this] { Guarded(this, [this] { workflow_.CancelRun(); }); });
  connect(setup, &QPushButton::clicked, this,
          [this] { Guarded(this, [this] { workflow_.GeneralSetup(); }); });
  connect(credits, &QPushButton::clicked, this,
          [this] { Guarded(this, [this] { workflow_.ShowCredits(); }); });
}

TForm1::~TForm1() {
  // A run still under way is stopped and waited for (TRunThread's destructor).
  delete runThread_;
}

bool TForm1::Start() {
  // May call back into CloseMainWindow, which sets closedByWorkflow_; false then tells main to end
  // without entering the event loop.
  workflow_.WindowCreated();
  return !closedByWorkflow_;
}

void TForm1::StartRunClicked() {
  // One run at a time: a second click while a thread exists is ignored.
  if (runThread_) return;
  std::shared_ptr<TRunTask> task;
  // `task` stays empty when BeginRun throws, as Guarded shows the error and returns, and also when
  // it gives no task; in both cases no thread is made.
  Guarded(this, [&] { task = workflow_.BeginRun(); });
  if (!task) return;
  runThread_ = new TRunThread(std::move(task));
  // With this window as the context object, the call is made in the window's thread even if the
  // signal is sent from the run's thread, so ShowProgress may touch the controls.
  connect(runThread_, &TRunThread::Progress, this, [this](int percent, int index) {
    Guarded(this, [&] { workflow_.ShowProgress(percent, index); });
  });
  // Connected before start(), so that even a very short run cannot finish unnoticed.
  connect(runThread_, &QThread::finished, this, &TForm1::RunThreadFinished);
  runThread_->start();
}

void TForm1::RunThreadFinished() {
  TRunThread* thread = runThread_;
  // Cleared before FinishRun, so from here on StartRunClicked no longer sees a run; the local
  // pointer keeps the thread for the steps below.
  runThread_ = nullptr;
  // finished is sent shortly before the thread really ends, and a QThread must not be deleted
  // while it is still running.
  thread->wait();
  Guarded(this, [&] { workflow_.FinishRun(thread->Task()); });
  // Only after FinishRun, which takes the task from the thread. RunFinished follows last and is
  // sent also when FinishRun failed, because Guarded has dealt with the error.
  delete thread;
  emit RunFinished();
}

QWidget* TForm1::DialogParent() {
  // When a dialog such as the loading window is open, a message raised from it must lie over that
  // dialog and not behind it on the main window.
  QWidget* modal = QApplication::activeModalWidget();
  return modal ? modal : this;
}

void TForm1::ShowMessage(const std::string& text) {
  const TFloatFlagsKept flags;
  DialogHooks().Message(DialogParent(), QString::fromStdString(text));
}

std::optional<std::filesystem::path> TForm1::OpenFileDialog(const TOpenDialogRequest& request) {
  const TFloatFlagsKept flags;
  return DialogHooks().OpenFile(DialogParent(), request);
}

TModalResult TForm1::ShowLoadingWindow(TLoadingWindow& window) {
  // Declared before the form and so destroyed after it: the flags are restored once the form's
  // destructor has run as well.
  const TFloatFlagsKept flags;
  TForm2 form(window, this);
  DialogHooks().ExecDialog(form);
  // Read while the form still exists; it tells OK, Cancel and closing by the frame apart.
  return form.Result();
}

void TForm1::ShowGraphWindow(TGraphWindow& window) {
  const TFloatFlagsKept flags;
  // Nothing is read back afterwards, because the form writes its choices directly into `window`.
  TForm3 form(window, this);
  DialogHooks().ExecDialog(form);
}

void TForm1::ShowSetupWindow(const std::string& text, TRunSettings& settings) {
  const TFloatFlagsKept flags;
  TForm4 form(text, settings, this);
  DialogHooks().ExecDialog(form);
  // The edited settings are copied back only after an accepted dialog; otherwise this assignment
  // is skipped.
  if (form.result() == QDialog::Accepted) settings = form.Settings();
}

void TForm1::SetLabel(std::string_view name, const std::string& text) {
  const TFloatFlagsKept flags;
  const QString objectName = QString::fromUtf8(name.data(), name.size());
  // Labels are tried first, then the summary field; a name that belongs to neither is ignored.
  if (auto* label = findChild<QLabel*>(objectName)) {
    label->setText(DisplayText(text));
  } else if (auto* memo = findChild<QPlainTextEdit*>(objectName)) {
    memo->setPlainText(DisplayText(text));
  }
}

void TForm1::SetProgress(int percent) {
  const TFloatFlagsKept flags;
  // Relies on BuildControls having created the bar under exactly this name.
  findChild<QProgressBar*>("ProgressBar1")->setValue(percent);
}

void TForm1::SetButtonEnabled(std::string_view name, bool enabled) {
  const TFloatFlagsKept flags;
  if (auto* button = findChild<QPushButton*>(QString::fromUtf8(name.data(), name.size()))) {
    button->setEnabled(enabled);
  }
}

void TForm1::Refresh() {
  // The event loop keeps running during a run, so a repaint is only asked for here; pending
  // events (among them clicks) are never processed from inside an operation.
  const TFloatFlagsKept flags;
  // Covers open dialogs as well as the main window. update() only queues a repaint, so this
  // returns at once.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible()) window->update();
  }
}

void TForm1::CloseMainWindow() {
  const TFloatFlagsKept flags;
  // Set before close(), which calls closeEvent directly: closeEvent and Start both read this flag.
  closedByWorkflow_ = true;
  close();
}

void TForm1::closeEvent(QCloseEvent* event) {
  // While a run is going on the window refuses to close, whoever asked for it, so the run does not
  // lose the workflow it reports to.
  if (RunUnderWay() || workflow_.Running()) {
    event->ignore();
    return;
  }
  // Closed by the window's own frame: free what the workflow holds, as EXIT does.
  if (!closedByWorkflow_) workflow_.ResetWorkflow();
  event->accept();
}

}  // namespace orvante::gui
