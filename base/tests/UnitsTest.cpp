/*
 * Tests the StartUnits and EndUnits pair, which set up shared format settings and a class
 * registry. The first start installs the default short date format, and a later start keeps a
 * value the program changed. Once every start has been ended, a new start installs the default
 * again. Starting also registers persistent classes under their names, and ending removes them.
 */
#include "base/Units.h"

#include <gtest/gtest.h>

#include "base/ClassRegistry.h"
#include "base/FormatDateTime.h"

namespace base {
namespace {

TEST(Units, StartInstallsTheDateSettingsOnce) {
  StartUnits();
  EXPECT_EQ(FormatSettings().ShortDateFormat, "YYYY.M.D");
  // A later change by the program survives a second start.
  FormatSettings().ShortDateFormat = "d.m.yyyy";
  StartUnits();
  EXPECT_EQ(FormatSettings().ShortDateFormat, "d.m.yyyy");
  // Both starts are ended here before the next start installs the default again.
  EndUnits();
  EndUnits();
  StartUnits();
  EXPECT_EQ(FormatSettings().ShortDateFormat, "YYYY.M.D");
  // The format "YYYY.M.D" writes month and day without leading zeros, giving "2003.12.5".
  EXPECT_EQ(DateTimeToStr(EncodeDateTime(2003, 12, 5, 5, 6, 7, 0)),
            "2003.12.5 " + TimeToStr(EncodeTime(5, 6, 7, 0)));
  EndUnits();
}

TEST(Units, StartRegistersThePersistentClassesAndEndTakesThemBack) {
  StartUnits();
  ASSERT_NE(GetClass("TOrvMISCfgInfo"), nullptr);
  // Both names resolve to the same registered class.
  EXPECT_EQ(GetClass("TOrvMISCfgInfo"), GetClass("TAppCfgInfo"));
  EXPECT_NE(GetClass("TStoredStrList"), nullptr);
  EndUnits();
  EXPECT_EQ(GetClass("TAppCfgInfo"), nullptr);
}

}  // namespace
}  // namespace base
