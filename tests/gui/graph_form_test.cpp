// The graph window after a run of the five example planes: the element list with the last
// element ticked and exactly one ticked after every click, the option groups and their
// defaults, the window's own chart of the ticked element, and CREATE GRAPH with a PNG output.
#include <gtest/gtest.h>

#include <QChart>
#include <QChartView>
#include <QGroupBox>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QRadioButton>
#include <QTableWidget>
#include <fstream>
#include <iterator>
#include <sstream>

#include "gui/catchment_diagram_view.h"
#include "gui_fixture.h"

namespace orvante::gui::testing {
namespace {

std::vector<bool> Ticks(const QListWidget* list) {
  std::vector<bool> ticks;
  for (int i = 0; i < list->count(); ++i)
    ticks.push_back(list->item(i)->checkState() == Qt::Checked);
  return ticks;
}

// The captions of a radio group's options and the index of the chosen one.
std::pair<std::vector<std::string>, int> Options(const QObject* dialog, const char* name) {
  std::pair<std::vector<std::string>, int> options{{}, -1};
  auto* box = Control<QGroupBox>(dialog, name);
  if (!box) return options;
  for (QRadioButton* option : box->findChildren<QRadioButton*>()) {
    if (option->isChecked()) options.second = static_cast<int>(options.first.size());
    options.first.push_back(option->text().toStdString());
  }
  return options;
}

// Clicks option `index` of a radio group on its round indicator (a radio button takes clicks
// on its indicator and caption only, not on the rest of its width).
void ClickOption(const QObject* dialog, const char* group, int index) {
  const std::string name = std::string(group) + "Item" + std::to_string(index);
  if (auto* option = Control<QRadioButton>(dialog, name.c_str())) {
    QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(8, option->height() / 2));
  }
}

QChart* Chart(const QObject* dialog) {
  auto* view = Control<QChartView>(dialog, "Chart1");
  return view ? view->chart() : nullptr;
}

using GraphFormTest = GuiTest;

TEST_F(GraphFormTest, ShowsItsOptionsAndTheLastElementTicked) {
  StartForm();
  RunExamplePlanes();
  bool shown = false;
  OnDialog = [&](QDialog& dialog) {
    shown = true;
    EXPECT_EQ(dialog.windowTitle(), "ORVANTE2010 - Graphic Output Factory");
    auto* group = Control<QGroupBox>(&dialog, "GroupBox1");
    EXPECT_EQ(group->title(), "SIMULATION RESULTS GRAPHS OPTIONS");
    EXPECT_EQ(group->toolTip(),
              "SELECT WHAT TYPE OF INFORMATION\nYOU WANT TO REPRODUCE IN THE GRAPH");
    const std::vector<std::string> series = {"Rainfall rate (mm/h)",    "Infiltration rate (mm/h)",
                                             "Runoff rate (mm/h)",      "Discharge (m3/min)",
                                             "Sed. Discharge (kg/min)", "Sed. Concentration (v/v)"};
    std::vector<std::string> second = {"NONE"};
    second.insert(second.end(), series.begin(), series.end());
    EXPECT_EQ(Options(&dialog, "RadioGroup2"), std::make_pair(series, 3));
    EXPECT_EQ(Options(&dialog, "RadioGroup3"), std::make_pair(second, 0));
    // The installed gnuplot (gnuplot-nox) has no screen terminal: "Window output" is not
    // offered, and the PNG image is the default.
    EXPECT_EQ(Options(&dialog, "RadioGroup1"),
              std::make_pair(std::vector<std::string>{"Window output", "PS document", "PNG image",
                                                      "JPEG image", "GIF  image"},
                             2));
    EXPECT_FALSE(Control<QRadioButton>(&dialog, "RadioGroup1Item0")->isEnabled());
    EXPECT_EQ(Control<QGroupBox>(&dialog, "RadioGroup2")->title(), "1st series diagram");
    EXPECT_EQ(Control<QGroupBox>(&dialog, "RadioGroup3")->title(), "2nd series diagram");
    EXPECT_EQ(Control<QGroupBox>(&dialog, "RadioGroup1")->title(), "Graph Output type");
    EXPECT_EQ(Control<QLabel>(&dialog, "Label1")->text(), "ELEMENTS LIST");
    EXPECT_EQ(Control<QPushButton>(&dialog, "BitBtn1")->text(), "CREATE GRAPH");
    for (const auto& [name, caption] :
         std::vector<std::pair<const char*, const char*>>{{"OKButton", "&OK"},
                                                          {"CancelButton", "Annulla"},
                                                          {"CloseButton", "&Chiudi"},
                                                          {"HelpButton", "&Aiuto"}}) {
      EXPECT_EQ(Control<QPushButton>(&dialog, name)->text().toStdString(), caption);
    }

    auto* list = Control<QListWidget>(&dialog, "CheckListBox1");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->toolTip(),
              "SELECT ONE ELEMENT ONLY\nIN THE LIST !  THE GRAPH WILL BE \nPRODUCED ONLY FOR THIS "
              "ELEMENT");
    std::vector<std::string> items;
    for (int i = 0; i < list->count(); ++i) items.push_back(list->item(i)->text().toStdString());
    // The items carry the planes' numbers: 1, 2, 3, 5 and 6.
    EXPECT_EQ(items, (std::vector<std::string>{"element1 Plane", "element2 Plane", "element3 Plane",
                                               "element5 Plane", "element6 Plane"}));
    EXPECT_EQ(Ticks(list), (std::vector<bool>{false, false, false, false, true}));

    // The chart shows the default choice, discharge, of the ticked element.
    QChart* chart = Chart(&dialog);
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(chart->title().contains("element6 Plane")) << chart->title().toStdString();
    ASSERT_EQ(chart->series().size(), 1);
    auto* discharge = static_cast<QLineSeries*>(chart->series()[0]);
    EXPECT_EQ(discharge->name(), "Water Discharge (m^3/min)");
    EXPECT_GT(discharge->count(), 10);

    // Help does nothing; Chiudi closes the window.
    Click(&dialog, "HelpButton");
    EXPECT_TRUE(dialog.isVisible());
    Click(&dialog, "CloseButton");
    EXPECT_FALSE(dialog.isVisible());
  };

  Click(Form.get(), "BitBtn2");

  EXPECT_TRUE(shown);
  EXPECT_TRUE(Errors.empty()) << Errors.front();
}

TEST_F(GraphFormTest, KeepsOneElementTickedAndCreatesAPngGraph) {
  StartForm();
  RunExamplePlanes();
  OnDialog = [&](QDialog& dialog) {
    auto* list = Control<QListWidget>(&dialog, "CheckListBox1");
    ASSERT_NE(list, nullptr);

    // A click on an item ticks it and clears the others.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(Ticks(list), (std::vector<bool>{false, true, false, false, false}));
    // Ticking another box moves the tick; unticking the only one ticks it again.
    list->item(3)->setCheckState(Qt::Checked);
    EXPECT_EQ(Ticks(list), (std::vector<bool>{false, false, false, true, false}));
    list->item(3)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(Ticks(list), (std::vector<bool>{false, false, false, true, false}));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(1)).center());
    EXPECT_TRUE(Chart(&dialog)->title().contains("element2 Plane"));

    // A second series, runoff, goes on the right-hand axis; the chart follows the choice.
    ClickOption(&dialog, "RadioGroup2", 0);
    ClickOption(&dialog, "RadioGroup3", 3);
    const QList<QAbstractSeries*> series = Chart(&dialog)->series();
    ASSERT_EQ(series.size(), 2);
    EXPECT_EQ(series[0]->name(), "Rainfall rate (mm/h)");
    EXPECT_EQ(series[1]->name(), "Runoff rate (mm/h)");

    ClickOption(&dialog, "RadioGroup1", 2);  // PNG image
    Click(&dialog, "BitBtn1");
    EXPECT_TRUE(dialog.isVisible());
    Click(&dialog, "OKButton");
  };

  Click(Form.get(), "BitBtn2");

  EXPECT_TRUE(Errors.empty()) << Errors.front();
  EXPECT_EQ(Messages, std::vector<std::string>{"binary image file\"orvante2008image.png\"\r\n"
                                               "generated in ..\\OUTPUT directory"});
  const std::string script = ReadFile(Output() / "output.gnuplot");
  EXPECT_NE(script.find("\"element-2-hydsed.xls\" using 1:2 axes x1y1"), std::string::npos)
      << script;
  EXPECT_NE(script.find("using 1:4 axes x1y2"), std::string::npos) << script;
  EXPECT_EQ(ReadFile(Output() / "orvante2008image.png").substr(0, 4), "\x89PNG");
}

// The example catchment with its elements numbered 10, 20, ... 70 (numbers and references).
std::filesystem::path NumberedByTens(const std::filesystem::path& dir) {
  std::ifstream in(Examples / "catchment.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // InputElementNo, UpperPlane, UpperChannel1, RightPlane, UpperChannel2, LeftPlane.
  const int numbered[] = {2, 5, 38, 39, 40, 41};
  for (std::size_t r = 3; r < lines.size(); ++r) {
    std::istringstream row(lines[r]);
    std::vector<std::string> cells{std::istream_iterator<std::string>(row), {}};
    for (const int column : numbered) {
      if (cells[column - 1] != "0") cells[column - 1] += "0";
    }
    lines[r].clear();
    for (const std::string& cell : cells) lines[r] += cell + " ";
  }
  const std::filesystem::path file = dir / "numbered-by-tens.txt";
  std::ofstream out(file);
  for (const std::string& line : lines) out << line << "\n";
  return file;
}

// A catchment numbered 10 ... 70: every element's chart is drawn from its own hydrograph, and
// CREATE GRAPH writes a PNG of every element's hydrograph file, element-<number>-hydsed.xls.
TEST_F(GraphFormTest, ACatchmentNumberedByTensDrawsEveryElement) {
  StartForm();
  LoadFiles(NumberedByTens(Dir.path()), Examples / "rainfall.txt");
  ASSERT_TRUE(RunAndWait());
  Messages.clear();
  std::vector<std::string> titles;
  std::vector<std::string> scripts;
  std::vector<std::size_t> imageSizes;
  OnDialog = [&](QDialog& dialog) {
    auto* list = Control<QListWidget>(&dialog, "CheckListBox1");
    ASSERT_EQ(list->count(), 7);
    for (int i = 0; i < list->count(); ++i) {
      list->item(i)->setCheckState(Qt::Checked);
      QChart* chart = Chart(&dialog);
      titles.push_back(chart->title().toStdString());
      ASSERT_EQ(chart->series().size(), 1);
      EXPECT_GT(static_cast<QLineSeries*>(chart->series()[0])->count(), 100) << titles.back();
      Click(&dialog, "BitBtn1");  // CREATE GRAPH, PNG image
      scripts.push_back(ReadFile(Output() / "output.gnuplot"));
      imageSizes.push_back(ReadFile(Output() / "orvante2008image.png").size());
    }
  };

  Click(Form.get(), "BitBtn2");

  EXPECT_TRUE(Errors.empty()) << Errors.front();
  ASSERT_EQ(titles.size(), 7u);
  for (int i = 0; i < 7; ++i) {
    const std::string file = "element-" + std::to_string(10 * (i + 1)) + "-hydsed.xls";
    EXPECT_NE(titles[i].find("element" + std::to_string(10 * (i + 1))), std::string::npos)
        << titles[i];
    EXPECT_NE(scripts[i].find("plot \"" + file + "\" using 1:5"), std::string::npos) << file;
    EXPECT_GT(imageSizes[i], 1000u) << file;
  }
  EXPECT_EQ(Messages.size(), 7u);  // one "binary image file" message per graph
}

// The results table and the catchment diagram: one row and one box per element; a click on a
// row or a box ticks that element and draws its chart.
TEST_F(GraphFormTest, ResultsTableAndDiagramPickTheElement) {
  StartForm();
  LoadFiles(Examples / "catchment.txt", Examples / "rainfall.txt");
  ASSERT_TRUE(RunAndWait());
  OnDialog = [&](QDialog& dialog) {
    auto* table = Control<QTableWidget>(&dialog, "ResultsTable");
    ASSERT_EQ(table->rowCount(), 7);
    ASSERT_EQ(table->columnCount(), 8);
    EXPECT_EQ(table->item(3, 0)->text(), "4");
    EXPECT_EQ(table->item(3, 1)->text(), "Channel");
    EXPECT_EQ(table->item(0, 2)->text(), "1800");  // plane 1: 60 m x 30 m
    EXPECT_EQ(table->currentRow(), 6);             // the ticked outlet
    auto* list = Control<QListWidget>(&dialog, "CheckListBox1");

    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualItemRect(table->item(2, 3)).center());
    EXPECT_EQ(Ticks(list), (std::vector<bool>{false, false, true, false, false, false, false}));
    EXPECT_TRUE(Chart(&dialog)->title().contains("element3 Plane"));

    auto* diagram = dialog.findChild<TCatchmentDiagramView*>("CatchmentDiagram");
    ASSERT_NE(diagram, nullptr);
    QTest::mouseClick(diagram, Qt::LeftButton, {}, diagram->NodeRect(3).center().toPoint());
    EXPECT_EQ(Ticks(list), (std::vector<bool>{false, false, false, true, false, false, false}));
    EXPECT_TRUE(Chart(&dialog)->title().contains("element4 Channel"));
    EXPECT_EQ(table->currentRow(), 3);
  };

  Click(Form.get(), "BitBtn2");

  EXPECT_TRUE(Errors.empty()) << Errors.front();
}

}  // namespace
}  // namespace orvante::gui::testing
