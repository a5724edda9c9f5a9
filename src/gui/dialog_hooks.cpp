// The toolkit's message box, file-open dialog and error dialog behind the replaceable hooks.
#include "gui/dialog_hooks.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>
#include <exception>

#include "base/float_errors.h"

namespace orvante::gui {

namespace {

constexpr const char* BoxTitle = "ORVANTE2010";

void ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
  QMessageBox box(icon, BoxTitle, QString(text).replace("\r\n", "\n"), QMessageBox::Ok, parent);
  box.exec();
}

// "catchment (*.xls;*.ods)|*.xls;*.ods|anyfile |*.*" as the toolkit's name filters: each pair's
// caption without its own bracketed masks, then the pair's masks in brackets separated by
// blanks, in lower and upper case because file names on this system are case-sensitive:
// "catchment (*.xls *.ods *.XLS *.ODS)", "anyfile (*.*)".
QStringList NameFilters(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split('|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString caption = parts[i].trimmed();
    if (caption.endsWith(')') && caption.contains('(')) {
      caption = caption.left(caption.lastIndexOf('(')).trimmed();
    }
    QString masks = parts[i + 1].trimmed().replace(';', ' ');
    if (masks.toUpper() != masks) masks += ' ' + masks.toUpper();
    filters << caption + " (" + masks + ")";
  }
  return filters;
}

std::optional<std::filesystem::path> OpenFile(QWidget* parent, const TOpenDialogRequest& request) {
  QFileDialog dialog(parent, QString::fromStdString(request.Title),
                     QString::fromStdString(request.InitialDirectory.string()));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setDefaultSuffix(QString::fromStdString(request.DefaultExtension));
  const QStringList filters = NameFilters(request.Filter);
  dialog.setNameFilters(filters);
  if (request.FilterIndex >= 1 && request.FilterIndex <= filters.size()) {
    dialog.selectNameFilter(filters[request.FilterIndex - 1]);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return std::filesystem::path(dialog.selectedFiles().first().toStdString());
}

}  // namespace

TDialogHooks ToolkitDialogs() {
  return {
      [](QWidget* parent, const QString& text) { ShowBox(parent, QMessageBox::Information, text); },
      OpenFile,
      [](QWidget* parent, const QString& text) { ShowBox(parent, QMessageBox::Critical, text); },
      [](QDialog& dialog) { dialog.exec(); },
  };
}

TDialogHooks& DialogHooks() {
  static TDialogHooks hooks = ToolkitDialogs();
  return hooks;
}

QString DisplayText(const std::string& text) {
  return QString::fromStdString(text).replace("\r\n", "\n");
}

void Guarded(QWidget* parent, const std::function<void()>& action) {
  // The toolkit's own arithmetic (layout, painting, fonts) leaves floating-point status flags
  // behind; they are not errors of the action, whose readers and run test those flags.
  ClearFloatErrors();
  try {
    action();
  } catch (const std::exception& error) {
    DialogHooks().Error(parent, QString::fromStdString(error.what()));
  }
}

}  // namespace orvante::gui
