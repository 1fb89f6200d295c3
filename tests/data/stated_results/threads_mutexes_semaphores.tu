extends Node

# Threads, mutexes and semaphores at their edges: refused starts, a target
# that takes no argument, starting again, and waits across threads.
var mutex
var semaphore
var seen = []

func _ready():
	print("priorities = ", Thread.PRIORITY_LOW, " ", Thread.PRIORITY_NORMAL, " ", Thread.PRIORITY_HIGH)
	var t = Thread.new()
	print("new = ", t.is_active(), " wait ", t.wait_to_finish())
	print("priority -1 = ", t.start(self, "_echo", 1, -1), " null target = ", t.start(null, "_echo"), " empty method = ", t.start(self, ""), " active ", t.is_active())
	print("no argument taken = ", t.start(self, "_no_argument"), " active ", t.is_active())
	print("its result = ", t.wait_to_finish(), " active ", t.is_active())
	print("started again = ", t.start(self, "_echo", [3]), " ", t.get_id() != "", " ", t.wait_to_finish())
	print("missing method = ", t.start(self, "_no_such_method", 1), " ", t.wait_to_finish())
	mutex = Mutex.new()
	mutex.lock()
	mutex.lock()
	var other = Thread.new()
	other.start(self, "_try_from_another")
	print("try_lock from another thread = ", other.wait_to_finish())
	mutex.unlock()
	other.start(self, "_try_from_another")
	print("still held once = ", other.wait_to_finish())
	mutex.unlock()
	other.start(self, "_try_from_another")
	print("released = ", other.wait_to_finish())
	semaphore = Semaphore.new()
	print("posts = ", semaphore.post(), " ", semaphore.post())
	var waiter = Thread.new()
	waiter.start(self, "_wait_twice")
	print("two waits after two posts = ", waiter.wait_to_finish())
	waiter.start(self, "_wait_once")
	semaphore.post()
	print("a wait released by a later post = ", waiter.wait_to_finish())

func _echo(p_data):
	return p_data

func _no_argument():
	return 5

func _try_from_another(_p):
	var got = mutex.try_lock()
	if got == OK:
		mutex.unlock()
	return got

func _wait_twice(_p):
	return [semaphore.wait(), semaphore.wait()]

func _wait_once(_p):
	return semaphore.wait()
