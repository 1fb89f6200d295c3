extends SceneTree

var mutex = Mutex.new()
var semaphore = Semaphore.new()
var counter = 0

func work(amount):
	for i in range(amount):
		mutex.lock()
		counter += 1
		mutex.unlock()
	semaphore.post()
	return amount * 2

func _init():
	var a = Thread.new()
	var b = Thread.new()
	print(a.start(self, "work", 1000), " ", b.start(self, "work", 500))
	print(a.start(self, "work", 1))
	semaphore.wait()
	semaphore.wait()
	print(a.wait_to_finish(), " ", b.wait_to_finish())
	print(counter)
	print(a.is_active(), " ", a.get_id() == "")
	print(mutex.try_lock(), " ", mutex.try_lock())
	mutex.unlock()
	mutex.unlock()
	quit()
