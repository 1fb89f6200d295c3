extends SceneTree

func _init():
	var d = OS.get_datetime_from_unix_time(-345600)
	print(d["year"], "-", d["month"], "-", d["day"], " weekday ", d["weekday"])
	print(OS.get_unix_time_from_datetime({"year": 2038, "month": 1, "day": 19, "hour": 3, "minute": 14, "second": 8}))
	print(OS.get_unix_time_from_datetime({"year": 1969}))
	print(OS.is_debug_build())
	var out = []
	var pid = OS.execute("/bin/echo", ["hello", "world"], true, out)
	print(pid, " ", out[0].strip_edges())
	print(OS.get_name() != "")
	print(OS.get_scancode_string(OS.find_scancode_from_string("Escape")))
	print(OS.MONTH_DECEMBER, " ", OS.DAY_SATURDAY)
	quit()
