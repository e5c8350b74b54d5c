#ifndef TAVRIN_PLATFORM_CLOCK_H_
#define TAVRIN_PLATFORM_CLOCK_H_

#include <cstdint>

namespace tavrin::platform {

struct CalendarDate {
  std::uint16_t year = 0;
  std::uint8_t month = 0;  // 1 to 12
  std::uint8_t day = 0;    // 1 to 31
};

// Today's date in UTC.
CalendarDate CurrentDateUtc();

// Lets at least this much time pass before it returns.
void PauseMilliseconds(std::uint32_t milliseconds);

}  // namespace tavrin::platform

#endif  // TAVRIN_PLATFORM_CLOCK_H_
