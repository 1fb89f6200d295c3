// The date and time methods of _OS: the clock read as dictionaries, and the
// conversions between calendar dates and seconds since 1970.

#include "core/bind/os_bind.h"

#include "core/dictionary.h"
#include "core/os/os.h"

static const int64_t SECONDS_PER_DAY = 86400;
static const int64_t SECONDS_PER_HOUR = 3600;
static const int64_t SECONDS_PER_MINUTE = 60;
static const int64_t EPOCH_YEAR = 1970;
// 1 January 1970 was a Thursday.
static const int64_t EPOCH_WEEKDAY = 4;
// The Gregorian calendar repeats every 400 years, 146,097 days.
static const int64_t DAYS_PER_400_YEARS = 146097;

static const uint32_t MONTH_DAYS_TABLE[2][12] = {
	{ 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 },
	{ 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 }
};

static const uint16_t DAYS_PAST_THIS_YEAR_TABLE[2][13] = {
	{ 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365 },
	{ 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366 }
};

static bool _is_leap_year(int64_t p_year) {
	return (p_year % 4 == 0) && ((p_year % 100 != 0) || (p_year % 400 == 0));
}

static int64_t _year_length(int64_t p_year) {
	return _is_leap_year(p_year) ? 366 : 365;
}

// Days from 1 January of year 0 to 1 January of p_year (p_year >= 0), by the
// closed-form count of leap years: the same as adding the years one by one,
// without a loop a script could make run for billions of turns.
static int64_t _days_before_year(int64_t p_year) {
	if (p_year == 0) {
		return 0;
	}
	const int64_t last = p_year - 1;
	// Leap years in 0..last; year 0 is one of them.
	const int64_t leaps = last / 4 - last / 100 + last / 400 + 1;
	return 365 * p_year + leaps;
}

Dictionary _OS::get_date(bool p_utc) const {
	OS::Date date = OS::get_singleton()->get_date(p_utc);
	Dictionary dated;
	dated["year"] = date.year;
	dated["month"] = (int)date.month;
	dated["day"] = date.day;
	dated["weekday"] = (int)date.weekday;
	dated["dst"] = date.dst;
	return dated;
}

Dictionary _OS::get_time(bool p_utc) const {
	OS::Time time = OS::get_singleton()->get_time(p_utc);
	Dictionary timed;
	timed["hour"] = time.hour;
	timed["minute"] = time.min;
	timed["second"] = time.sec;
	return timed;
}

Dictionary _OS::get_datetime(bool p_utc) const {
	Dictionary dated = get_date(p_utc);
	Dictionary timed = get_time(p_utc);
	List<Variant> keys;
	timed.get_key_list(&keys);
	for (const List<Variant>::Element *E = keys.front(); E; E = E->next()) {
		dated[E->get()] = timed[E->get()];
	}
	return dated;
}

Dictionary _OS::get_time_zone_info() const {
	OS::TimeZoneInfo info = OS::get_singleton()->get_time_zone_info();
	Dictionary infod;
	infod["bias"] = info.bias;
	infod["name"] = info.name;
	return infod;
}

Dictionary _OS::get_datetime_from_unix_time(int64_t p_unix_time_val) const {
	// Floor division, so the seconds of a day before 1970 count forwards.
	int64_t day_number = p_unix_time_val / SECONDS_PER_DAY;
	int64_t day_clock = p_unix_time_val % SECONDS_PER_DAY;
	if (day_clock < 0) {
		day_clock += SECONDS_PER_DAY;
		day_number -= 1;
	}
	int64_t weekday = (day_number + EPOCH_WEEKDAY) % 7;
	if (weekday < 0) {
		weekday += 7;
	}

	Dictionary timed;
	timed["hour"] = day_clock / SECONDS_PER_HOUR;
	timed["minute"] = (day_clock % SECONDS_PER_HOUR) / SECONDS_PER_MINUTE;
	timed["second"] = day_clock % SECONDS_PER_MINUTE;

	// Whole 400-year cycles first, then year by year: the same year as
	// stepping one year at a time from 1970, in a bounded number of steps.
	int64_t year = EPOCH_YEAR;
	if (day_number >= 0) {
		const int64_t cycles = day_number / DAYS_PER_400_YEARS;
		year += cycles * 400;
		day_number -= cycles * DAYS_PER_400_YEARS;
		while (day_number >= _year_length(year)) {
			day_number -= _year_length(year);
			year++;
		}
	} else {
		const int64_t cycles = (-day_number) / DAYS_PER_400_YEARS;
		year -= cycles * 400;
		day_number += cycles * DAYS_PER_400_YEARS;
		while (day_number < 0) {
			year--;
			day_number += _year_length(year);
		}
	}

	const int leap = _is_leap_year(year) ? 1 : 0;
	int month = 0;
	while (month < 11 && day_number >= (int64_t)MONTH_DAYS_TABLE[leap][month]) {
		day_number -= MONTH_DAYS_TABLE[leap][month];
		month++;
	}

	timed["year"] = year;
	timed["month"] = month + 1;
	timed["day"] = day_number + 1;
	timed["weekday"] = weekday;
	return timed;
}

int64_t _OS::get_unix_time_from_datetime(Dictionary p_datetime) const {
	static const String YEAR_KEY = "year";
	static const String MONTH_KEY = "month";
	static const String DAY_KEY = "day";
	static const String HOUR_KEY = "hour";
	static const String MINUTE_KEY = "minute";
	static const String SECOND_KEY = "second";

	// Read as unsigned 32-bit values, as scripts have always seen them: a
	// negative field becomes a large one and fails the range checks below.
	uint32_t second = p_datetime.has(SECOND_KEY) ? static_cast<uint32_t>(p_datetime[SECOND_KEY]) : 0;
	uint32_t minute = p_datetime.has(MINUTE_KEY) ? static_cast<uint32_t>(p_datetime[MINUTE_KEY]) : 0;
	uint32_t hour = p_datetime.has(HOUR_KEY) ? static_cast<uint32_t>(p_datetime[HOUR_KEY]) : 0;
	uint32_t day = p_datetime.has(DAY_KEY) ? static_cast<uint32_t>(p_datetime[DAY_KEY]) : 1;
	uint32_t month = p_datetime.has(MONTH_KEY) ? static_cast<uint32_t>(p_datetime[MONTH_KEY]) : 1;
	uint32_t year = p_datetime.has(YEAR_KEY) ? static_cast<uint32_t>(p_datetime[YEAR_KEY]) : 0;

	FAIL_IF_V(second > 59, 0);
	FAIL_IF_V(minute > 59, 0);
	FAIL_IF_V(hour > 23, 0);
	FAIL_IF_V(month > 12 || month == 0, 0);
	FAIL_IF_V(day > MONTH_DAYS_TABLE[(!((year) % 4) && (((year) % 100) || !((year) % 400)))][month - 1] || day == 0, 0);

	const int leap = _is_leap_year(year) ? 1 : 0;
	const int64_t seconds_this_year = (int64_t)DAYS_PAST_THIS_YEAR_TABLE[leap][month - 1] * SECONDS_PER_DAY;
	const int64_t seconds_of_years = (_days_before_year(year) - _days_before_year(EPOCH_YEAR)) * SECONDS_PER_DAY;

	return (int64_t)second + (int64_t)minute * SECONDS_PER_MINUTE + (int64_t)hour * SECONDS_PER_HOUR +
			((int64_t)day - 1) * SECONDS_PER_DAY + seconds_this_year + seconds_of_years;
}
