#pragma once

// The program GA_CWM: opens the reports, makes the three runs of the genetic search and
// closes the reports. Returns the exit status: 0, or 1 when a report file could not be
// opened (at once, before any run) or could not be written in full (after the last run).
int runSearch();
