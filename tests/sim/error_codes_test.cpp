// The table of error codes: one entry per code, each with the procedure that raises it and
// the log's text, found by its code.
#include "sim/error_codes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace orvante {
namespace {

TEST(ErrorCodes, EveryCodeStandsOnceWithItsProcedureAndMessage) {
  std::set<int> seen;
  for (const TErrorCodeEntry& entry : ErrorCodeTable) {
    EXPECT_TRUE(seen.insert(entry.Code).second) << entry.Code << " twice";
    EXPECT_NE(std::string(entry.Procedure), "") << entry.Code;
    EXPECT_NE(std::string(entry.Message), "") << entry.Code;
    // The family says how the log reports it.
    if (entry.Code >= 9000) {
      EXPECT_EQ(std::string(entry.Message).rfind("WARNING", 0), 0u) << entry.Code;
    } else if (entry.Code >= 3003) {
      EXPECT_EQ(std::string(entry.Message).rfind("ERROR", 0), 0u) << entry.Code;
    } else {
      EXPECT_STREQ(entry.Message, orvante2007messages::orvanteerrormessage) << entry.Code;
    }
  }
}

// What each family does after its text: a caught error and a detected one stop the run with a
// termination line; a warning goes on and notifies its own text; a root failure ends the step
// only and notifies the general message.
TEST(ErrorCodes, EveryFamilySaysHowTheRunGoesOn) {
  const std::set<int> rootFailures = {ecNoConvergence, ecAreaOrDepthTooLarge, ecNoPositiveRoot};
  for (const TErrorCodeEntry& entry : ErrorCodeTable) {
    SCOPED_TRACE(entry.Code);
    if (entry.Code >= 9000) {
      EXPECT_EQ(entry.Termination, nullptr);
      EXPECT_EQ(entry.Notification, nullptr);
    } else if (rootFailures.count(entry.Code) == 1) {
      EXPECT_EQ(entry.Termination, nullptr);
      EXPECT_STREQ(entry.Notification, orvante2007messages::generalerrormessage);
    } else {
      ASSERT_NE(entry.Termination, nullptr);
      EXPECT_NE(std::string(entry.Termination), "");
    }
  }
}

TEST(ErrorCodes, ACodeFindsItsEntryAndAnUnknownCodeNone) {
  const TErrorCodeEntry* order = FindErrorCode(4020);
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->Code, ecElementOrder);
  EXPECT_STREQ(order->Message, orvante2007messages::invalidelementsordermessage);
  EXPECT_STREQ(FindErrorCode(ecPlaneInfiltration)->Procedure, "PlaneInfiltration");
  EXPECT_EQ(FindErrorCode(1006), nullptr);
  EXPECT_EQ(FindErrorCode(0), nullptr);
}

}  // namespace
}  // namespace orvante
