// The loading window's controls and the calls of its buttons.
#include "gui/loading_form.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "gui/dialog_hooks.h"

namespace orvante::gui {

namespace {

QPushButton* AddPanelButton(QDialogButtonBox* panel, const char* name, const QString& caption,
                            QDialogButtonBox::ButtonRole role) {
  QPushButton* button = panel->addButton(caption, role);
  button->setObjectName(name);
  return button;
}

QLabel* StatusLabel(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  // The window's size is fixed once at the end of the constructor, so this minimum reserves room
  // for status texts that are set later.
  label->setMinimumWidth(110);
  // A changed copy of the font is set back, because font() gives read-only access.
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

QLineEdit* PathField(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setReadOnly(true);  // shows the picked file; the dialog is the way to change it
  edit->setMinimumWidth(420);
  return edit;
}

}  // namespace

// Keeps a reference to `window`, which must outlive the dialog. The texts live there; the controls
// only display them, and each button goes through Act so that the display follows.
TForm2::TForm2(TLoadingWindow& window, QWidget* parent) : QDialog(parent), window_(window) {
  setObjectName("Form2");
  setWindowTitle(TLoadingWindow::Caption);

  auto* loadCatchment = new QPushButton("Load catchment", this);
  loadCatchment->setObjectName("BitBtn1");
  auto* checkCatchment = new QPushButton("check catchment", this);
  checkCatchment->setObjectName("BitBtn3");
  auto* loadRainfall = new QPushButton("Load Rainfall", this);
  loadRainfall->setObjectName("BitBtn2");
  for (QPushButton* button : {loadCatchment, loadRainfall}) {
    button->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
  }
  auto* label1 = new QLabel("Catchment structure and simulation data file ", this);
  label1->setObjectName("Label1");
  auto* label2 = new QLabel("Rainfall event data file", this);
  label2->setObjectName("Label2");
  edit1_ = PathField("Edit1", this);
  edit2_ = PathField("Edit2", this);
  label3_ = StatusLabel("Label3", this);
  label4_ = StatusLabel("Label4", this);

  auto* grid = new QGridLayout;
  grid->addWidget(label1, 0, 1, 1, 2);
  grid->addWidget(loadCatchment, 1, 0);
  grid->addWidget(edit1_, 1, 1);
  grid->addWidget(label3_, 1, 2);
  grid->addWidget(checkCatchment, 2, 0);
  grid->addWidget(label2, 3, 1, 1, 2);
  grid->addWidget(loadRainfall, 4, 0);
  grid->addWidget(edit2_, 4, 1);
  grid->addWidget(label4_, 4, 2);

  auto* panel = new QDialogButtonBox(this);
  panel->setObjectName("ButtonPanel1");
  QPushButton* ok = AddPanelButton(panel, "OKButton", "&OK", QDialogButtonBox::AcceptRole);
  QPushButton* cancel =
      AddPanelButton(panel, "CancelButton", "Annulla", QDialogButtonBox::RejectRole);
  // Connected to nothing, so pressing it leaves the window open and unchanged.
  AddPanelButton(panel, "HelpButton", "&Aiuto", QDialogButtonBox::HelpRole);
  // Makes Enter press OK.
  ok->setDefault(true);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addSpacing(12);
  layout->addWidget(panel);

  connect(loadCatchment, &QPushButton::clicked, this,
          [this] { Act([this] { window_.LoadCatchment(); }); });
  connect(loadRainfall, &QPushButton::clicked, this,
          [this] { Act([this] { window_.LoadRainfall(); }); });
  connect(checkCatchment, &QPushButton::clicked, this,
          [this] { Act([this] { window_.CheckCatchment(); }); });
  connect(ok, &QPushButton::clicked, this, [this] {
    // The result is set before accept() ends the modal run. Annulla and Escape both end in
    // reject(), so QDialog's own result could not tell them apart; result_ stays Closed unless one
    // of these two buttons was pressed.
    result_ = TModalResult::OK;
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, [this] {
    result_ = TModalResult::Cancel;
    reject();
  });

  // The texts are filled in before the size hint is taken, as the labels' contents count towards
  // the size that is then fixed.
  ShowFields();
  setFixedSize(sizeHint());
}

void TForm2::Act(const std::function<void()>& operation) {
  // Guarded returns normally after showing an error, so the next line runs in either case and
  // displays what a half-finished operation has changed.
  Guarded(this, operation);
  ShowFields();
}

// Copies in one direction only, from the window to the controls; the path fields are read-only, so
// there is no user input to lose.
void TForm2::ShowFields() {
  edit1_->setText(QString::fromStdString(window_.Edit1));
  edit2_->setText(QString::fromStdString(window_.Edit2));
  label3_->setText(QString::fromStdString(window_.Label3));
  label4_->setText(QString::fromStdString(window_.Label4));
}

}  // namespace orvante::gui
