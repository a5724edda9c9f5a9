// The GENERAL SETUP window's controls (see setup_form.h).
#include "gui/setup_form.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/dialog_hooks.h"

namespace orvante::gui {

TForm4::TForm4(const std::string& text, const TRunSettings& settings, QWidget* parent)
    : QDialog(parent) {
  setObjectName("Form4");
  setWindowTitle("ORVANTE2010 General Setup");
  auto* label = new QLabel(DisplayText(text), this);
  label->setObjectName("Label1");
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* group = new QLabel("RUN SETTINGS", this);
  keepFilledRills_ = new QCheckBox(
      "Keep rills that deposition fills: the run goes on with a warning in the "
      "log\n(otherwise it stops with \"Excess rill fill\")",
      this);
  keepFilledRills_->setObjectName("CheckBox1");
  keepFilledRills_->setChecked(settings.KeepFilledRills);

  auto* panel = new QDialogButtonBox(this);
  panel->setObjectName("ButtonPanel1");
  QPushButton* ok = panel->addButton("&OK", QDialogButtonBox::AcceptRole);
  ok->setObjectName("OKButton");
  QPushButton* cancel = panel->addButton("Annulla", QDialogButtonBox::RejectRole);
  cancel->setObjectName("CancelButton");
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addSpacing(8);
  layout->addWidget(group);
  layout->addWidget(keepFilledRills_);
  layout->addSpacing(8);
  layout->addWidget(panel);
}

TRunSettings TForm4::Settings() const {
  TRunSettings settings;
  settings.KeepFilledRills = keepFilledRills_->isChecked();
  return settings;
}

}  // namespace orvante::gui
