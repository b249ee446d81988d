// Days, months and their words; backup names.
#include <gtest/gtest.h>

#include "backup/last_backup.h"
#include "reports/periods.h"

namespace zemora {
namespace {

// Feeds fixed dates to the day and month helpers and fixed names to the backup name check, and
// compares the answers with literals. The dates sit where a carry matters: midnight, month ends,
// leap Februaries and the turn of the year. The tests share no state and need no server.
TEST(Periods, DayBoundsOfAMoment) {
  struct Case {
    const char* moment;
    const char* start;
    const char* end;
  } cases[] = {
      {"2026-03-03 23:59:59", "2026-03-03 00:00:00", "2026-03-04 00:00:00"},
      {"2026-03-04 00:00:00", "2026-03-04 00:00:00", "2026-03-05 00:00:00"},
      {"2024-02-28 12:00:00", "2024-02-28 00:00:00", "2024-02-29 00:00:00"},
      {"2026-12-31 18:30:00", "2026-12-31 00:00:00", "2027-01-01 00:00:00"},
  };
  for (const Case& c : cases) {
    // The end is the next day's midnight, and a moment at midnight belongs to the day it starts,
    // so a day includes its start and excludes its end.
    DayBounds b = dayBounds(*parseLocalTime(c.moment));
    EXPECT_EQ(b.start, c.start) << c.moment;
    EXPECT_EQ(b.end, c.end) << c.moment;
  }
}

TEST(Periods, MovingDaysAndMonths) {
  EXPECT_EQ(addDays("2026-03-01", -1), "2026-02-28");
  EXPECT_EQ(addDays("2024-03-01", -1), "2024-02-29");
  EXPECT_EQ(addDays("2026-03-04", -13), "2026-02-19");
  EXPECT_EQ(addDays("2026-12-31", 1), "2027-01-01");
  EXPECT_EQ(addMonths("2026-03", -2), "2026-01");
  EXPECT_EQ(addMonths("2026-01", -1), "2025-12");
  // 36 months back would be 2023-03, so 35 gives 2023-04.
  EXPECT_EQ(addMonths("2026-03", -35), "2023-04");
  EXPECT_EQ(addMonths("2026-12", 1), "2027-01");
}

TEST(Periods, DayWords) {
  EXPECT_EQ(dayWords("2024-03-05"), "Tuesday, 05 Mar 2024");
  EXPECT_EQ(dayWords("2026-03-04"), "Wednesday, 04 Mar 2026");
  EXPECT_EQ(dayWords("2025-12-28"), "Sunday, 28 Dec 2025");
}

TEST(BackupNames, TheNameRule) {
  for (const char* yes : {"zemora-20240305-140709-manual.db", "zemora-20240305-140709-manual-2.db",
                          "zemora-20240305-140709.db", "zemora-20240305-140709-before-restore.db"})
    EXPECT_TRUE(isBackupName(yes)) << yes;
  // Among these are a date one digit short, a capital letter in the suffix, and extra text after
  // or before a good name.
  for (const char* no : {"zemora-2024035-140709.db", "zemora-20240305-140709-Manual.db",
                         "zemora-20240305-140709.db.tmp", "xzemora-20240305-140709.db",
                         "zemora-20240305-140709-.db.", "zemora.db"})
    EXPECT_FALSE(isBackupName(no)) << no;
}

TEST(BackupNames, NoFolderMeansNoBackup) {
  EXPECT_EQ(lastBackupTime("/nonexistent/zemora"), "");
}

}  // namespace
}  // namespace zemora
