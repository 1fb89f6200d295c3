#include "headless_os.h"

#include "core/error_macros.h"
#include "core/io/logger.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace tandu_test {

static const std::chrono::steady_clock::time_point headless_os_start_time = std::chrono::steady_clock::now();

void HeadlessOS::alert(const String &p_alert, const String &p_title) {
	printerr("ALERT: %s: %s\n", p_title.utf8().get_data(), p_alert.utf8().get_data());
}

String HeadlessOS::get_stdin_string(bool p_block) {
	if (!p_block || stdin_lines.empty()) {
		return String();
	}
	String line = stdin_lines.front()->get();
	stdin_lines.pop_front();
	return line;
}

bool HeadlessOS::has_environment(const String &p_var) const {
	return process_facts && getenv(p_var.utf8().get_data()) != nullptr;
}

String HeadlessOS::get_environment(const String &p_var) const {
	const char *value = process_facts ? getenv(p_var.utf8().get_data()) : nullptr;
	return value ? String(value) : String();
}

bool HeadlessOS::set_environment(const String &p_var, const String &p_value) const {
	return process_facts && setenv(p_var.utf8().get_data(), p_value.utf8().get_data(), 1) == 0;
}

// The calendar in UTC or the local zone at the fixed moment, else at the
// clock's if p_clock; false without either, when date and time are blank.
static bool headless_os_calendar(bool p_utc, int64_t p_fixed_now, bool p_clock, struct tm *r_parts) {
	if (!p_fixed_now && !p_clock) {
		return false;
	}
	const time_t moment = p_fixed_now ? (time_t)p_fixed_now : time(nullptr);
	*r_parts = {};
	p_utc ? gmtime_r(&moment, r_parts) : localtime_r(&moment, r_parts);
	return true;
}

OS::Date HeadlessOS::get_date(bool p_utc) const {
	struct tm parts;
	Date date;
	if (headless_os_calendar(p_utc, fixed_now, process_facts, &parts)) {
		date.year = parts.tm_year + 1900;
		date.month = (Month)(parts.tm_mon + 1);
		date.day = parts.tm_mday;
		date.weekday = (Weekday)parts.tm_wday;
		date.dst = parts.tm_isdst > 0;
	}
	return date;
}

OS::Time HeadlessOS::get_time(bool p_utc) const {
	struct tm parts;
	Time t;
	if (headless_os_calendar(p_utc, fixed_now, process_facts, &parts)) {
		t.hour = parts.tm_hour;
		t.min = parts.tm_min;
		t.sec = parts.tm_sec;
	}
	return t;
}

void HeadlessOS::delay_usec(uint32_t p_usec) const {
	delay_count++;
	if (delays_wait) {
		std::this_thread::sleep_for(std::chrono::microseconds(p_usec));
	}
}

uint64_t HeadlessOS::get_ticks_usec() const {
	const uint64_t held = held_ticks.load();
	if (held != 0) {
		return held;
	}
	return (uint64_t)std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - headless_os_start_time).count() + clock_moved.load();
}

void HeadlessOS::hold_clock(bool p_held) {
	if (!p_held) {
		held_ticks = 0;
		return;
	}
	// 0 means running: a clock held at its very start reads 1 us.
	const uint64_t now = get_ticks_usec();
	held_ticks = now != 0 ? now : 1;
}

HeldClockScope::HeldClockScope() :
		os(dynamic_cast<HeadlessOS *>(OS::get_singleton())) {
	FAIL_IF_MSG(!os, "Only a headless platform's clock can be held; this one runs on.");
	os->hold_clock(true);
}

HeldClockScope::~HeldClockScope() {
	if (os) {
		os->hold_clock(false);
	}
}

HeadlessOS::HeadlessOS(const String &p_name, Logger *p_logger) :
		name(p_name) {
	Vector<Logger *> loggers;
	if (p_logger) {
		loggers.push_back(p_logger);
	}
	_set_logger(memnew(CompositeLogger(loggers)));
}

} // namespace tandu_test
