// TForm4, the GENERAL SETUP window: the simulation set-up that the catchment file's header
// gives (a text, Label1) and the run settings the user may change for the coming runs
// (ComboBox1: the sediment exchange; CheckBox1: keep rills that deposition fills), with OK and
// Annulla.
#pragma once

#include <QDialog>
#include <string>

#include "app/workflow_state.h"

class QCheckBox;
class QComboBox;

namespace orvante::gui {

class TForm4 : public QDialog {
  Q_OBJECT

 public:
  TForm4(const std::string& text, const TRunSettings& settings, QWidget* parent = nullptr);

  // The settings the window was given, with the values its controls show.
  TRunSettings Settings() const;

 private:
  TRunSettings given_;
  QComboBox* sedimentExchange_;  // one item per SedimentExchanges entry, in that order
  QCheckBox* keepFilledRills_;
};

}  // namespace orvante::gui
