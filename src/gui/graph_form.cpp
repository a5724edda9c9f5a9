// The graph window's controls, the calls of its list, radio groups and buttons, and its
// chart of the ticked element's series (Qt Charts): time in minutes along the bottom axis,
// the first series on the left axis, the second (unless NONE) on the right axis.
#include "gui/graph_form.h"

#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "gui/catchment_diagram_view.h"
#include "gui/dialog_hooks.h"
#include "services/gnuplot_script.h"

namespace orvante::gui {

namespace {

// A single-choice group of `items` titled `title`, the option `index` chosen; `chosen` is
// called with the new index when the user picks another option.
template <typename TItems>
QGroupBox* RadioGroup(const char* name, const char* title, const TItems& items, int index,
                      QWidget* parent, std::function<void(int)> chosen) {
  // The box belongs to `parent`, and the layout, the button group and the options belong to the
  // box, so the caller only places the returned box in a layout.
  auto* box = new QGroupBox(title, parent);
  box->setObjectName(name);
  auto* layout = new QVBoxLayout(box);
  auto* group = new QButtonGroup(box);
  // Ids count up from 0 in the order of `items`, so the id handed to `chosen` is the option's
  // position in that list, the same numbering as `index`.
  int id = 0;
  for (const auto& item : items) {
    auto* option = new QRadioButton(item, box);
    // The name joins group and id, for example "RadioGroup1Item0". The constructor finds the
    // window output option by this pattern, so both places must change together.
    option->setObjectName(QString("%1Item%2").arg(name).arg(id));
    group->addButton(option, id);
    layout->addWidget(option);
    ++id;
  }
  // `index` must be the id of an existing option, because button() gives null for an unknown one.
  // idClicked is sent for user clicks only, so this first choice does not call `chosen`.
  group->button(index)->setChecked(true);
  QObject::connect(group, &QButtonGroup::idClicked, box, std::move(chosen));
  return box;
}

// An axis label of the script ("\"Runoff rate (mm/h)\"") without its double quotes.
QString Unquoted(const std::string& label) {
  QString text = QString::fromStdString(label);
  // At least two characters are needed, otherwise a lone quote would count as both the opening and
  // the closing one.
  if (text.size() >= 2 && text.startsWith('"') && text.endsWith('"')) {
    text = text.mid(1, text.size() - 2);
  }
  return text;
}

// Makes one point per row, with column 1 (the time) as x and `column` as y; no rows give an empty
// line. The series has no parent here: the chart takes ownership in addSeries.
QLineSeries* Series(const std::vector<TStepRow>& rows, int column, const QString& name) {
  auto* series = new QLineSeries;
  series->setName(name);
  for (const TStepRow& row : rows) {
    series->append(HydrographColumn(row, 1), HydrographColumn(row, column));
  }
  return series;
}

// The results table's columns: caption and the text of an element's cell.
struct TResultColumn {
  // A line break inside the caption splits the header cell into two lines, which keeps number
  // columns narrow.
  const char* Caption;
  QString (*Text)(const TElementRow&);
};

// Always writes `decimals` digits after the point and no exponent, so Fixed(2.5, 3) gives "2.500"
// and the figures of a column line up.
QString Fixed(double value, int decimals) {
  return QString::number(value, 'f', decimals);
}

// The order here is the order of the table's columns. FillResults aligns column 1 (Kind) to the
// left by its position, so moving the entries means changing that test too.
const TResultColumn ResultColumns[] = {
    {"Element", [](const TElementRow& r) { return QString::number(r.ElementNo); }},
    {"Kind",
     [](const TElementRow& r) {
       // The name comes as a view, so its length is passed along; a view does not promise a
       // terminating zero.
       const std::string_view kind = ElementKindName(r.Kind, TLetterCase::Capitalised, "Channel");
       return QString::fromUtf8(kind.data(), static_cast<qsizetype>(kind.size()));
     }},
    {"Area\n(m²)", [](const TElementRow& r) { return Fixed(r.Area, 0); }},
    {"Runoff\n(mm)", [](const TElementRow& r) { return Fixed(r.RunoffDepth, 2); }},
    {"Peak Q\n(m³/min)", [](const TElementRow& r) { return Fixed(r.PeakDischarge, 4); }},
    {"Peak at\n(min)", [](const TElementRow& r) { return Fixed(r.PeakTime, 1); }},
    {"Sediment\n(t/ha)", [](const TElementRow& r) { return Fixed(r.SedimentYield, 3); }},
    {"Balance\nerror (%)", [](const TElementRow& r) { return Fixed(r.BalanceError, 3); }},
};

// The diagram's quantities: caption, value of a results row, sediment scale.
struct TDiagramQuantity {
  const char* Caption;
  double (*Value)(const TElementRow&);
  // Handed to the diagram view together with the values and the caption.
  bool Sediment;
};

// The position in this array is both the entry's place in the combo box and the `quantity` that
// ColourDiagram takes, so a new quantity needs only a new line here.
const TDiagramQuantity DiagramQuantities[] = {
    {"Runoff depth (mm)", [](const TElementRow& r) { return r.RunoffDepth; }, false},
    {"Sediment yield (t/ha)", [](const TElementRow& r) { return r.SedimentYield; }, true},
};

// The axis has no parent yet; addAxis hands it to the chart. It must be added there before a
// series is attached to it.
QValueAxis* Axis(const QString& title) {
  auto* axis = new QValueAxis;
  axis->setTitleText(title);
  axis->setLabelFormat("%g");
  return axis;
}

// 1, 2 or 5 times a power of ten, the first not below `step` (1 for a step of 0 or less).
double RoundStep(double step) {
  // Written as a negation so that a NaN step also ends here instead of reaching the logarithm.
  if (!(step > 0.0)) return 1.0;
  // The power of ten at or below `step`. For 15 it is 10: 10 is too small, 20 is enough, so the
  // result is 20.
  const double power = std::pow(10.0, std::floor(std::log10(step)));
  for (const double factor : {1.0, 2.0, 5.0}) {
    if (factor * power >= step) return factor * power;
  }
  // Reached when `step` lies above 5 times the power: for 7.5 the power is 1, the factors 1, 2 and
  // 5 all fall short, and the result is 10.
  return 10.0 * power;
}

}  // namespace

// The dialog keeps a reference to `window`, which must outlive it, and writes the user's choices
// straight into it. The controls are created and filled first, the signals connected after that,
// and the closing Tick brings list, chart, table and diagram into step, so it needs all of them to
// exist.
TForm3::TForm3(TGraphWindow& window, QWidget* parent) : QDialog(parent), window_(window) {
  setObjectName("Form3");
  setWindowTitle(TGraphWindow::Caption);

  auto* options = new QGroupBox("SIMULATION RESULTS GRAPHS OPTIONS", this);
  options->setObjectName("GroupBox1");
  options->setToolTip(
      DisplayText("SELECT WHAT TYPE OF INFORMATION\r\nYOU WANT TO REPRODUCE IN THE GRAPH"));

  // NONE takes index 0, which moves every series one place on: the series at index k of the first
  // group is at k + 1 in this one.
  std::vector<QString> secondItems = {"NONE"};
  secondItems.insert(secondItems.end(), TGraphWindow::SeriesItems.begin(),
                     TGraphWindow::SeriesItems.end());
  // The new index is stored before ShowChart runs, because ShowChart reads the choice back from
  // the window and takes no argument.
  QGroupBox* first = RadioGroup("RadioGroup2", "1st series diagram", TGraphWindow::SeriesItems,
                                window_.RadioGroup2, options, [this](int index) {
                                  window_.RadioGroup2 = index;
                                  ShowChart();
                                });
  QGroupBox* second = RadioGroup("RadioGroup3", "2nd series diagram", secondItems,
                                 window_.RadioGroup3, options, [this](int index) {
                                   window_.RadioGroup3 = index;
                                   ShowChart();
                                 });
  // The output type is only stored: the chart in this window does not depend on it, so nothing is
  // redrawn.
  QGroupBox* output =
      RadioGroup("RadioGroup1", "Graph Output type", TGraphWindow::OutputItems, window_.RadioGroup1,
                 options, [this](int index) { window_.RadioGroup1 = index; });
  if (!window_.WindowOutputOffered()) {
    // Finds the option by the object name that RadioGroup built from the group's name and the
    // option's id.
    auto* windowOutput = output->findChild<QRadioButton*>(
        QString("RadioGroup1Item%1").arg(TGraphWindow::WindowOutput));
    windowOutput->setEnabled(false);
    windowOutput->setToolTip(
        "The installed gnuplot has no screen terminal; install gnuplot-qt for a plot window");
  }

  auto* listTitle = new QLabel("ELEMENTS LIST", options);
  listTitle->setObjectName("Label1");
  list_ = new QListWidget(options);
  list_->setObjectName("CheckListBox1");
  list_->setToolTip(DisplayText(
      "SELECT ONE ELEMENT ONLY\r\nIN THE LIST !  THE GRAPH WILL BE \r\nPRODUCED ONLY FOR THIS "
      "ELEMENT"));
  for (const std::string& text : window_.Items) {
    // Creating the item with the list as its parent also appends it, so the list's rows follow the
    // order of window_.Items.
    auto* item = new QListWidgetItem(QString::fromStdString(text), list_);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
  }
  // Gives each item its check state, without which no check box is drawn. The list's signals are
  // not connected yet.
  ShowTicks();
  if (!window_.Items.empty()) list_->scrollToItem(list_->item(list_->count() - 1));

  auto* create = new QPushButton("CREATE GRAPH", options);
  create->setObjectName("BitBtn1");
  create->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));

  auto* grid = new QGridLayout(options);
  grid->addWidget(first, 0, 0);
  grid->addWidget(second, 0, 1);
  grid->addWidget(listTitle, 1, 0);
  // The list spans two rows, so the output types and the CREATE GRAPH button stand one above the
  // other beside it.
  grid->addWidget(list_, 2, 0, 2, 1);
  grid->addWidget(output, 2, 1);
  grid->addWidget(create, 3, 1);

  chartView_ = new QChartView(this);
  chartView_->setObjectName("Chart1");
  chartView_->setRenderHint(QPainter::Antialiasing);
  chartView_->setMinimumSize(520, 400);

  table_ = new QTableWidget(this);
  table_->setObjectName("ResultsTable");
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->verticalHeader()->setVisible(false);
  table_->verticalHeader()->setDefaultSectionSize(22);
  table_->setMinimumSize(560, 220);
  FillResults();

  auto* diagramBox = new QGroupBox("CATCHMENT DIAGRAM", this);
  diagramBox->setObjectName("GroupBox2");
  auto* quantity = new QComboBox(diagramBox);
  quantity->setObjectName("DiagramQuantity");
  for (const TDiagramQuantity& q : DiagramQuantities) quantity->addItem(q.Caption);
  diagram_ = new TCatchmentDiagramView(diagramBox);
  diagram_->SetDiagram(window_.Diagram);
  auto* diagramLayout = new QVBoxLayout(diagramBox);
  diagramLayout->addWidget(quantity);
  diagramLayout->addWidget(diagram_, 1);
  // The combo box starts at entry 0, but its signal is connected only further down, so the first
  // colouring is asked for here. It follows SetDiagram, so the values meet a diagram that is
  // already set.
  ColourDiagram(0);

  auto* panel = new QDialogButtonBox(this);
  panel->setObjectName("ButtonPanel1");
  // The role decides where the panel places a button, and below also whether the button closes the
  // window.
  const struct {
    const char* Name;
    const char* Caption;
    QDialogButtonBox::ButtonRole Role;
  } buttons[] = {{"OKButton", "&OK", QDialogButtonBox::AcceptRole},
                 {"CancelButton", "Annulla", QDialogButtonBox::RejectRole},
                 {"CloseButton", "&Chiudi", QDialogButtonBox::RejectRole},
                 {"HelpButton", "&Aiuto", QDialogButtonBox::HelpRole}};
  for (const auto& button : buttons) {
    QPushButton* added = panel->addButton(button.Caption, button.Role);
    added->setObjectName(button.Name);
    // Any of the first three closes the window; Help does nothing.
    if (button.Role != QDialogButtonBox::HelpRole) {
      // Connected to accept even for the buttons with the reject role: choices are stored in the
      // window as they are made, so there is nothing to undo on Annulla.
      connect(added, &QPushButton::clicked, this, &QDialog::accept);
    }
  }

  auto* panes = new QGridLayout;
  panes->addWidget(options, 0, 0);
  panes->addWidget(chartView_, 0, 1);
  panes->addWidget(table_, 1, 0);
  panes->addWidget(diagramBox, 1, 1);
  panes->setColumnStretch(1, 1);
  panes->setRowStretch(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(panes, 1);
  layout->addWidget(panel);

  // itemChanged reports a changed check box and itemClicked a click anywhere on the item, so
  // clicking the text ticks it too. A click on the box can arrive by both ways; the second Tick
  // then repeats the first for the same index.
  connect(list_, &QListWidget::itemChanged, this, &TForm3::ItemClicked);
  connect(list_, &QListWidget::itemClicked, this, &TForm3::ItemClicked);
  connect(create, &QPushButton::clicked, this,
          [this] { Guarded(this, [this] { window_.CreateGraphClicked(); }); });
  // Table rows, diagram nodes and list items share one index, so Results, Diagram and Items must
  // keep the same element order.
  connect(table_, &QTableWidget::cellClicked, this, [this](int row, int) { Tick(row); });
  connect(diagram_, &TCatchmentDiagramView::NodeClicked, this, &TForm3::Tick);
  connect(quantity, &QComboBox::currentIndexChanged, this, &TForm3::ColourDiagram);

  // With nothing ticked, the distance equals the size of Checked. When that is not below the
  // number of list items, Tick ignores it and the window opens with no element shown.
  const auto ticked = std::find(window_.Checked.begin(), window_.Checked.end(), true);
  Tick(static_cast<int>(ticked - window_.Checked.begin()));
  resize(sizeHint());
}

void TForm3::ItemClicked(QListWidgetItem* item) {
  Tick(list_->row(item));
}

void TForm3::Tick(int index) {
  // Drops indices without a list item, such as -1 for no row, before they reach the window's data.
  if (index < 0 || index >= list_->count()) return;
  // Must come first: it changes the window's state, and ShowTicks and ShowChart both read Checked
  // from there.
  window_.CheckListBox1ItemClick(index);
  ShowTicks();
  ShowChart();
  {
    // Keeps the table from sending its own signals for a selection made by the program. The row is
    // still highlighted, since the selection model is a separate object.
    const QSignalBlocker blocker(table_);
    table_->selectRow(index);
  }
  diagram_->SetSelected(index);
}

void TForm3::FillResults() {
  const int columns = static_cast<int>(std::size(ResultColumns));
  table_->setColumnCount(columns);
  QStringList captions;
  for (const TResultColumn& column : ResultColumns) captions << column.Caption;
  table_->setHorizontalHeaderLabels(captions);
  table_->setRowCount(static_cast<int>(window_.Results.size()));
  for (int row = 0; row < table_->rowCount(); ++row) {
    for (int column = 0; column < columns; ++column) {
      // The table owns the cell once setItem has placed it.
      auto* cell = new QTableWidgetItem(ResultColumns[column].Text(window_.Results[row]));
      cell->setTextAlignment(column == 1 ? Qt::AlignLeft | Qt::AlignVCenter
                                         : Qt::AlignRight | Qt::AlignVCenter);
      table_->setItem(row, column, cell);
    }
  }
  // Done last, because the widths are taken from the captions and texts now in the table.
  table_->resizeColumnsToContents();
}

void TForm3::ColourDiagram(int quantity) {
  // A combo box reports -1 when it has no current entry; such an index must not reach the array.
  if (quantity < 0 || quantity >= static_cast<int>(std::size(DiagramQuantities))) return;
  const TDiagramQuantity& q = DiagramQuantities[quantity];
  // One value per results row in the same order, so the position in the vector identifies the
  // element.
  std::vector<double> values;
  for (const TElementRow& row : window_.Results) values.push_back(q.Value(row));
  diagram_->SetValues(std::move(values), q.Caption, q.Sediment);
}

void TForm3::ShowTicks() {
  // Without the blocker, setCheckState would send itemChanged, which leads through ItemClicked and
  // Tick back into this method.
  const QSignalBlocker blocker(list_);
  for (int i = 0; i < list_->count(); ++i) {
    // An item beyond the end of Checked counts as not ticked.
    const bool ticked = static_cast<std::size_t>(i) < window_.Checked.size() && window_.Checked[i];
    list_->item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
  }
}

void TForm3::ShowChart() {
  // A new chart each time: the view takes it and the previous one is discarded.
  auto* chart = new QChart;
  chart->legend()->setAlignment(Qt::AlignBottom);
  // The old chart is fetched before setChart and deleted after it: the view lets go of it only
  // when the new one is in place, and from then on it belongs to this method.
  QChart* previous = chartView_->chart();
  chartView_->setChart(chart);
  delete previous;
  const auto ticked = std::find(window_.Checked.begin(), window_.Checked.end(), true);
  if (ticked == window_.Checked.end()) {
    chart->setTitle("No element ticked");
    return;
  }
  const int index = static_cast<int>(ticked - window_.Checked.begin());
  const int element = window_.ElementNumber(index);
  // Used for the title only; the points come from StepRows, so no file is opened here.
  const std::string fileName = "element-" + std::to_string(element) + "-hydsed.xls";
  const std::vector<TStepRow>& rows = window_.StepRows(index);
  // The columns and axis labels of the gnuplot graph of the same choice.
  const gnuplot_options options =
      MakeGraphOptions({}, {}, element, window_.RadioGroup2, 0, window_.RadioGroup3);
  chart->setTitle(QString::fromStdString(window_.Items[index] + " (" + fileName + ")"));

  QValueAxis* time = Axis(Unquoted(options.XLabel));
  if (!rows.empty()) {
    // Ticks at round minutes from 0, about six along the run.
    const double span = rows.back().Time - rows.front().Time;
    // Dynamic ticks are placed by anchor and interval, not by a fixed count. A run of 120 minutes
    // gives 120 / 6 = 20, which RoundStep keeps, so ticks fall at 0, 20, 40 and so on. A single
    // row has span 0 and gets an interval of 1.
    time->setTickType(QValueAxis::TicksDynamic);
    time->setTickAnchor(0.0);
    time->setTickInterval(RoundStep(span / 6.0));
  }
  chart->addAxis(time, Qt::AlignBottom);
  const QString firstLabel = Unquoted(options.YLabel);
  QLineSeries* first = Series(rows, options.YColumn, firstLabel);
  // Series and axes must be in the chart before attachAxis can join them, hence the order of the
  // next lines.
  chart->addSeries(first);
  QValueAxis* left = Axis(firstLabel);
  chart->addAxis(left, Qt::AlignLeft);
  first->attachAxis(time);
  first->attachAxis(left);
  // Rounds the range to even tick values, so it has to follow attachAxis, which ties the axis to
  // the data.
  left->applyNiceNumbers();
  // The second series shares the time axis but has its own axis on the right, so two quantities of
  // very different size both stay readable.
  if (options.Y2Enabled) {
    const QString secondLabel = Unquoted(options.Y2Label);
    QLineSeries* second = Series(rows, options.Y2Column, secondLabel);
    chart->addSeries(second);
    QValueAxis* right = Axis(secondLabel);
    chart->addAxis(right, Qt::AlignRight);
    second->attachAxis(time);
    second->attachAxis(right);
    right->applyNiceNumbers();
  }
}

}  // namespace orvante::gui
