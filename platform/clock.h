#ifndef TAVRIN_PLATFORM_CLOCK_H_
#define TAVRIN_PLATFORM_CLOCK_H_

#include <cstdint>

namespace tavrin::platform {

struct CalendarDate {
  std::uint16_t year = 0;
  std::uint8_t month = 0;  // 1 to 12
  std::uint8_t day = 0;    // 1 to 31
};

struct CalendarTime {
  CalendarDate date;
  std::uint8_t hour = 0;    // 0 to 23
  std::uint8_t minute = 0;  // 0 to 59
  std::uint8_t second = 0;  // 0 to 59: a leap second reads as 59
};

// Today's date in UTC.
CalendarDate CurrentDateUtc();

// Now in UTC, to the second.
CalendarTime CurrentTimeUtc();

// Lets at least this much time pass before it returns.
void PauseMilliseconds(std::uint32_t milliseconds);

}  // namespace tavrin::platform

#endif  // TAVRIN_PLATFORM_CLOCK_H_
