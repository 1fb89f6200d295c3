extends Node
# Calls the visual scripts of its two children: one sums 1..100 into a
# member in a while loop and returns it, the other calls itself for ever and
# must end with the call-depth error, not a crash.

func _ready():
	var total = $Summer.total()
	print(total)
	print("member ", $Summer.sum)
	var deep = $Recurser.down()
	print("recursion ended ", deep)
