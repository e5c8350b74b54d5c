/*
 * Reads the Win32 system clock in UTC and narrows its 16-bit fields to the calendar types.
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

CalendarTime CurrentTimeUtc() {
  SYSTEMTIME now;
  // Date and time come from this one reading, so midnight cannot fall between them.
  GetSystemTime(&now);
  CalendarTime time;
  time.date.year = now.wYear;
  time.date.month = static_cast<std::uint8_t>(now.wMonth);
  time.date.day = static_cast<std::uint8_t>(now.wDay);
  time.hour = static_cast<std::uint8_t>(now.wHour);
  time.minute = static_cast<std::uint8_t>(now.wMinute);
  // A wSecond of 60 is stored as 59.
  time.second = static_cast<std::uint8_t>(now.wSecond > 59 ? 59 : now.wSecond);
  return time;
}

// Zero only yields the time slice.
void PauseMilliseconds(std::uint32_t milliseconds) { Sleep(milliseconds); }

}  // namespace tavrin::platform
