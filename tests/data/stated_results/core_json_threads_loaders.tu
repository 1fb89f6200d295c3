extends Node

# JSON results, threads, mutexes and the resource loader and saver objects
# as a script uses them.
func _ready():
	var one = JSON.parse("1")
	print("parse 1 = ", one.error, " ", typeof(one.result))
	var bad = JSON.parse("{\"a\":}")
	print("a key without a value = ", bad.error, " [", bad.error_string, "] ", bad.error_line)
	var later = JSON.parse("\n\n{\"a\":}")
	print("two lines later = ", later.error_line)
	var empty = JSON.parse("")
	print("empty = ", empty.error, " [", empty.error_string, "] ", empty.result)
	print("print = ", JSON.print(5), " ", JSON.print(0.5), " ", JSON.print(null), " ", JSON.print("a\nb"))
	var made = JSONParseResult.new()
	print("a made result = ", made.error, " ", made.error_line, " [", made.error_string, "] ", made.result)
	var thread = Thread.new()
	print("id before start = [", thread.get_id(), "]")
	print("priority 3 = ", thread.start(self, "_work", 7, 3))
	print("start = ", thread.start(self, "_work", 7))
	print("start again while running = ", thread.start(self, "_work", 8))
	print("wait = ", thread.wait_to_finish(), ", again = ", thread.wait_to_finish(), ", id after = [", thread.get_id(), "]")
	var no_data = Thread.new()
	no_data.start(self, "_work")
	print("no user data = ", no_data.wait_to_finish())
	var mutex = Mutex.new()
	mutex.lock()
	print("try_lock by the holder = ", mutex.try_lock())
	mutex.unlock()
	mutex.unlock()
	print("load of a missing file = ", ResourceLoader.load("res://no_such_resource.tres"))
	print("dependencies of an unknown file = ", ResourceLoader.get_dependencies("res://nothing.unknown_kind"))
	print("save null = ", ResourceSaver.save("user://stated_null.tres", null), ", to an unknown extension = ", ResourceSaver.save("user://stated_x.unknown_kind", Resource.new()))

func _work(p_data):
	return p_data
