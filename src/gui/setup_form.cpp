// The GENERAL SETUP window's controls (see setup_form.h).
#include "gui/setup_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/dialog_hooks.h"

namespace orvante::gui {

// Builds a modal-style form from a copy of the caller's run settings and reads the edited values
// back on request. The constructor fills the controls from that copy, and Settings() overlays
// their current state on it, so nothing reaches the caller's settings until it asks. Closing with
// either button changes no value, so the caller must look at the dialog's result before using
// Settings().
TForm4::TForm4(const std::string& text, const TRunSettings& settings, QWidget* parent)
    : QDialog(parent), given_(settings) {
  setObjectName("Form4");
  setWindowTitle("ORVANTE2010 General Setup");
  auto* label = new QLabel(DisplayText(text), this);
  label->setObjectName("Label1");
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* group = new QLabel("RUN SETTINGS", this);
  auto* exchangeLabel = new QLabel("Sediment exchange:", this);
  sedimentExchange_ = new QComboBox(this);
  sedimentExchange_->setObjectName("ComboBox1");
  sedimentExchange_->setToolTip(SedimentExchangeHelp);
  // Items go in list order because Settings() uses the item's position as an index into
  // SedimentExchanges; sorting or inserting items would select the wrong exchange.
  for (const TSedimentExchange exchange : SedimentExchanges) {
    const std::string_view name = SedimentExchangeName(exchange);
    sedimentExchange_->addItem(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
    if (exchange == settings.Model.SedimentExchange) {
      // The item just added is the last one: if the third entry matches, count() is 3 and index 2
      // is selected.
      sedimentExchange_->setCurrentIndex(sedimentExchange_->count() - 1);
    }
  }
  exchangeLabel->setBuddy(sedimentExchange_);
  keepFilledRills_ = new QCheckBox(
      "Keep rills that deposition fills: the run goes on with a warning in the "
      "log\n(otherwise it stops with \"Excess rill fill\")",
      this);
  keepFilledRills_->setObjectName("CheckBox1");
  keepFilledRills_->setChecked(settings.Model.KeepFilledRills);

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
  auto* exchangeRow = new QHBoxLayout();
  exchangeRow->addWidget(exchangeLabel);
  exchangeRow->addWidget(sedimentExchange_);
  exchangeRow->addStretch();
  layout->addLayout(exchangeRow);
  layout->addWidget(keepFilledRills_);
  layout->addSpacing(8);
  layout->addWidget(panel);
}

TRunSettings TForm4::Settings() const {
  // Starting from the given settings keeps the values of fields that have no control here.
  TRunSettings settings = given_;
  // Needs a selected item: currentIndex() is -1 when the box is empty.
  settings.Model.SedimentExchange =
      SedimentExchanges[static_cast<std::size_t>(sedimentExchange_->currentIndex())];
  settings.Model.KeepFilledRills = keepFilledRills_->isChecked();
  return settings;
}

}  // namespace orvante::gui
