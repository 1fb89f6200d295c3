extends Node

# The keys of the date and time dictionaries, in the order a script gets
# them, and dates read back from the times they give.
func _ready():
	print("from unix time = ", OS.get_datetime_from_unix_time(5).keys())
	print("date = ", OS.get_date().keys(), " utc ", OS.get_date(true).keys())
	print("time = ", OS.get_time().keys(), " utc ", OS.get_time(true).keys())
	print("datetime = ", OS.get_datetime().keys())
	print("time zone = ", OS.get_time_zone_info().keys())
	var bad = []
	for date in [{"year": 0, "month": 1, "day": 1}, {"year": 1969, "month": 12, "day": 31, "hour": 23, "minute": 59, "second": 59}, {"year": 2000, "month": 2, "day": 29, "hour": 12}, {"year": 2100, "month": 3, "day": 1}, {"year": 1, "month": 12, "day": 31, "hour": 1, "minute": 2, "second": 3}, {"year": 400, "month": 2, "day": 29}, {"year": 5000000, "month": 7, "day": 4}]:
		var back = OS.get_datetime_from_unix_time(OS.get_unix_time_from_datetime(date))
		for key in ["year", "month", "day", "hour", "minute", "second"]:
			if back[key] != date.get(key, 0):
				bad.append([date, key, back[key]])
	print("round trips differing = ", bad)
	print("weekday of 2100-03-01 = ", OS.get_datetime_from_unix_time(OS.get_unix_time_from_datetime({"year": 2100, "month": 3, "day": 1})).weekday)
	print("minute 60 = ", OS.get_unix_time_from_datetime({"year": 2000, "minute": 60}), " hour 24 = ", OS.get_unix_time_from_datetime({"year": 2000, "hour": 24}), " day 0 = ", OS.get_unix_time_from_datetime({"year": 2000, "day": 0}), " month 0 = ", OS.get_unix_time_from_datetime({"year": 2000, "month": 0}))
	print("other keys ignored = ", OS.get_unix_time_from_datetime({"year": 1970, "weekday": 9, "dst": true, "foo": 3}))
