#include "platform/clock.h"

#include <time.h>

#include <cerrno>

#include "platform/support_posix.h"

namespace tavrin::platform {

namespace posix {

CalendarDate UtcDateOfSeconds(std::int64_t seconds) {
  // Days since 0000-03-01 of the proleptic Gregorian calendar, years that
  // begin in March so that a leap day ends its year: eras of 400 years are
  // 146097 days each, and the month follows from the day of the year.
  const std::int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400 + 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  const std::int64_t month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  CalendarDate date;
  date.year = static_cast<std::uint16_t>(year);
  date.month = static_cast<std::uint8_t>(month);
  date.day = static_cast<std::uint8_t>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  return date;
}

}  // namespace posix

CalendarDate CurrentDateUtc() {
  const time_t now = time(nullptr);
  // Cannot fail on a working clock; the epoch keeps the date valid.
  if (now == static_cast<time_t>(-1)) return CalendarDate{1970, 1, 1};
  return posix::UtcDateOfSeconds(static_cast<std::int64_t>(now));
}

CalendarTime CurrentTimeUtc() {
  time_t now = time(nullptr);
  if (now == static_cast<time_t>(-1)) now = 0;
  const std::int64_t seconds = static_cast<std::int64_t>(now);
  const std::int64_t ofDay = ((seconds % 86400) + 86400) % 86400;
  CalendarTime time;
  time.date = posix::UtcDateOfSeconds(seconds);
  time.hour = static_cast<std::uint8_t>(ofDay / 3600);
  time.minute = static_cast<std::uint8_t>(ofDay / 60 % 60);
  time.second = static_cast<std::uint8_t>(ofDay % 60);
  return time;
}

void PauseMilliseconds(std::uint32_t milliseconds) {
  timespec left{static_cast<time_t>(milliseconds / 1000),
                static_cast<long>(milliseconds % 1000) * 1000000L};
  // A signal cuts the sleep short; what is left is slept again.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace tavrin::platform
