// The abstraction of synthetic elevation models whose planes and channels are known.
#include "terrain/abstraction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "synthetic_dem.h"
#include "terrain/flow_routing.h"

namespace orvante::terrain {
namespace {

using testing::MakeDem;

// Abstracts dem at the cell (row, col) with the channel threshold [m^2].
TAbstraction Abstract(const TDem& dem, int row, int col, double threshold) {
  const TFlowRouting routing = RouteFlow(dem);
  const int cell = row * dem.Frame.Cols + col;
  const int outlet = SnapOutlet(dem, routing, dem.Frame.X(cell), dem.Frame.Y(cell), 1.0);
  return AbstractCatchment(dem, routing, outlet, threshold);
}

// Every element is numbered in order, after the elements draining into it, which have the
// kinds their columns name; the last one is the outlet and nothing drains twice.
void ExpectComputableOrder(const TAbstraction& a) {
  std::set<int> drained;
  for (std::size_t i = 0; i < a.Elements.size(); ++i) {
    const TAbstractElement& e = a.Elements[i];
    EXPECT_EQ(e.Number, static_cast<int>(i) + 1);
    const auto expectKind = [&](int number, TElementKind kind) {
      if (number == 0) return;
      ASSERT_LT(number, e.Number) << "element " << e.Number;
      EXPECT_EQ(a.Elements[number - 1].Kind, kind) << "element " << e.Number;
      EXPECT_TRUE(drained.insert(number).second) << number << " drains twice";
    };
    expectKind(e.UpperPlane, TElementKind::Plane);
    expectKind(e.RightPlane, TElementKind::Plane);
    expectKind(e.LeftPlane, TElementKind::Plane);
    expectKind(e.UpperChannel1, TElementKind::Channel);
    expectKind(e.UpperChannel2, TElementKind::Channel);
  }
  EXPECT_EQ(drained.size(), a.Elements.size() - 1) << "every element but the outlet drains on";
}

TEST(Abstraction, VValleyGivesTwoPlanesAndOneChannelOfItsConstruction) {
  const TDem dem = testing::VValley();
  // Above the 40 cells of a hillslope row, below the 81 of the channel's first cell.
  const TAbstraction a =
      Abstract(dem, testing::VRows - 1, 40, 50 * testing::VCell * testing::VCell);
  ExpectComputableOrder(a);
  ASSERT_EQ(a.Elements.size(), 3u);
  const double cell = testing::VCell;
  for (const int i : {0, 1}) {
    const TAbstractElement& plane = a.Elements[i];
    EXPECT_EQ(plane.Kind, TElementKind::Plane);
    EXPECT_NEAR(plane.Length, 800.0, cell);
    EXPECT_NEAR(plane.Width, 1000.0, cell);
    EXPECT_NEAR(plane.Slope, testing::VSideSlope, 0.02 * testing::VSideSlope);
  }
  const TAbstractElement& channel = a.Elements[2];
  EXPECT_EQ(channel.Kind, TElementKind::Channel);
  EXPECT_NEAR(channel.Length, 1000.0, cell);
  EXPECT_NEAR(channel.Slope, testing::VChannelSlope, 0.02 * testing::VChannelSlope);
  // Looking downstream (south), the right-hand plane is the western one.
  EXPECT_EQ(channel.RightPlane, 1);
  EXPECT_EQ(channel.LeftPlane, 2);
  for (const int c : a.Elements[0].Cells) EXPECT_LT(dem.Frame.Col(c), 40);
  for (const int c : a.Elements[1].Cells) EXPECT_GT(dem.Frame.Col(c), 40);
  EXPECT_NEAR(a.CatchmentArea, testing::VRows * testing::VCols * cell * cell, 1e-6);
  EXPECT_NEAR(a.LostArea(), testing::VRows * cell * cell, 1e-6) << "the channel cells";
}

TEST(Abstraction, ChannelHeadBelowTheTopGetsAHeadPlane) {
  // The V valley with a threshold the channel reaches in its 11th row: the rows above drain
  // into its head from behind.
  const TAbstraction a = Abstract(testing::VValley(), testing::VRows - 1, 40,
                                  10.5 * testing::VCols * testing::VCell * testing::VCell);
  ExpectComputableOrder(a);
  ASSERT_EQ(a.Elements.size(), 4u);
  const TAbstractElement& channel = a.Elements[3];
  EXPECT_EQ(channel.UpperPlane, 1);
  EXPECT_NEAR(channel.Length, 40 * testing::VCell, testing::VCell);
  EXPECT_NEAR(a.Elements[0].Area, 10 * testing::VCols * testing::VCell * testing::VCell,
              testing::VCols * testing::VCell * testing::VCell);
}

TEST(Abstraction, TiltedPlaneWithoutChannelIsOnePlaneOfItsLengthAndSlope) {
  constexpr int rows = 30;
  constexpr double cell = 10.0;
  constexpr double slope = 0.1;
  const TDem dem =
      MakeDem(rows, 5, cell, [&](int r, int) { return slope * (rows - 1 - r) * cell; });
  const TAbstraction a = Abstract(dem, rows - 1, 2, 1e9);
  ASSERT_EQ(a.Elements.size(), 1u);
  EXPECT_EQ(a.Elements[0].Kind, TElementKind::Plane);
  EXPECT_NEAR(a.Elements[0].Length, rows * cell, cell);
  EXPECT_NEAR(a.Elements[0].Slope, slope, 0.02 * slope);
  EXPECT_NEAR(a.Elements[0].Width * a.Elements[0].Length, a.CatchmentArea, 1e-6);
}

// A main channel down column 20 from row 20, fed by two diagonal tributaries from the top
// corners; the ground rises from the nearest channel point at 0.1 m/m, the beds fall at
// 0.02 m/m along the network.
TDem TwoTributaries() {
  constexpr double cell = 10.0;
  struct TPoint {
    int Row, Col;
    double Bed;
  };
  std::vector<TPoint> network;
  for (int r = 20; r <= 40; ++r) network.push_back({r, 20, 0.02 * (40 - r) * cell});
  for (int k = 0; k < 20; ++k) {
    const double bed = 0.02 * (200.0 + (20 - k) * cell * std::sqrt(2.0));
    network.push_back({k, k, bed});
    network.push_back({k, 40 - k, bed});
  }
  return MakeDem(41, 41, cell, [&](int r, int c) {
    double z = 1e9;
    for (const TPoint& p : network) {
      z = std::min(z, p.Bed + 0.1 * cell * std::hypot(r - p.Row, c - p.Col));
    }
    return z;
  });
}

TEST(Abstraction, TwoTributariesJoinIntoTheOutletChannelAfterTheirPlanes) {
  const TDem dem = TwoTributaries();
  const TAbstraction a = Abstract(dem, 40, 20, 30 * 100.0);
  ExpectComputableOrder(a);
  std::vector<const TAbstractElement*> channels;
  for (const TAbstractElement& e : a.Elements) {
    if (e.Kind == TElementKind::Channel) channels.push_back(&e);
  }
  ASSERT_EQ(channels.size(), 3u);
  const TAbstractElement& outlet = a.Elements.back();
  EXPECT_EQ(outlet.Kind, TElementKind::Channel);
  for (const int c : outlet.Cells) EXPECT_EQ(dem.Frame.Col(c), 20);
  const std::set<int> upper{outlet.UpperChannel1, outlet.UpperChannel2};
  EXPECT_EQ(upper, (std::set<int>{channels[0]->Number, channels[1]->Number}));
  // One tributary lies west of the main channel, the other east; each has two side planes.
  std::set<bool> west;
  for (const TAbstractElement* t : {channels[0], channels[1]}) {
    west.insert(dem.Frame.Col(t->Cells.front()) < 20);
    EXPECT_NE(t->RightPlane, 0);
    EXPECT_NE(t->LeftPlane, 0);
    EXPECT_NEAR(t->Slope, 0.02, 0.02 * 0.02);
  }
  EXPECT_EQ(west, (std::set<bool>{true, false}));
}

}  // namespace
}  // namespace orvante::terrain
