extends Node
# Calls the visual scripts of its two children: one sums 1..100 into a
# member in a while loop and returns it, the other calls itself for ever and
# must end with the call-depth error, not a crash; a third suspends
# itself and goes on when this script resumes it.

func _ready():
	var total = $Summer.total()
	print(total)
	print("member ", $Summer.sum)
	var deep = $Recurser.down()
	print("recursion ended ", deep)
	var state = $Waiter.later()
	print("suspended ", state.is_valid(), " woke ", $Waiter.woke)
	state.resume([])
	print("resumed ", state.is_valid(), " woke ", $Waiter.woke)
