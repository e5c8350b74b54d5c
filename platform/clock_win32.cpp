/*
 * Takes the UTC date from GetSystemTime and pauses with Sleep; wMonth already counts from 1, so
 * the fields need no adjustment.
 */
#include "platform/clock.h"

#include <windows.h>

namespace tavrin::platform {

CalendarDate CurrentDateUtc() {
  SYSTEMTIME now;
  GetSystemTime(&now);  // UTC, unlike GetLocalTime
  CalendarDate date;
  date.year = now.wYear;
  date.month = static_cast<std::uint8_t>(now.wMonth);
  date.day = static_cast<std::uint8_t>(now.wDay);
  return date;
}

void PauseMilliseconds(std::uint32_t milliseconds) { Sleep(milliseconds); }

}  // namespace tavrin::platform
