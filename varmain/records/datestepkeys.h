#pragma once

#include <QKeyCombination>
#include <optional>

class PictureEntry;

// The keys that step a date entry of the record forms by days, weeks,
// months and years:
//   Home today; -, keypad - one day earlier; +, keypad + one day later;
//   Up/Down seven days earlier/later; Shift+Up/Shift+Down the first/last
//   day of the week; PgUp/PgDn the same day a month earlier/later;
//   Shift+PgUp/Shift+PgDn the first/last day of the month; Ctrl+PgUp/
//   Ctrl+PgDn the same day a year earlier/later; Shift+Home/Shift+End
//   January 1/December 31 of the year.
// An empty date (0) first becomes today.

// The date that `key` makes of day number `date`, or nullopt when `key` is
// not a date-step key. `weekOption` is the calendar option (calendarkit.h).
std::optional<int> stepDate(int date, QKeyCombination key, int weekOption);

// Makes `entry` (a date entry) answer the date-step keys: the step becomes
// the entry's value as a user's edit. The keys' handler is a child of the
// entry.
void installDateStepKeys(PictureEntry *entry);
