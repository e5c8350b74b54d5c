#include "platform/clock.h"

#include <time.h>

namespace tavrin::platform {

CalendarDate CurrentDateUtc() {
  const time_t now = time(nullptr);
  struct tm parts;
  // Neither can fail on a working clock; the epoch keeps the date valid.
  if (now == static_cast<time_t>(-1) || gmtime_r(&now, &parts) == nullptr) {
    return CalendarDate{1970, 1, 1};
  }
  CalendarDate date;
  date.year = static_cast<std::uint16_t>(parts.tm_year + 1900);
  date.month = static_cast<std::uint8_t>(parts.tm_mon + 1);
  date.day = static_cast<std::uint8_t>(parts.tm_mday);
  return date;
}

}  // namespace tavrin::platform
