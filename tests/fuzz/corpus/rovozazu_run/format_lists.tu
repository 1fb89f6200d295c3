var label = "m"
var pattern = "<%s|%d>"
func relabel():
	label = "x"
	return 2
func run():
	var n = 3
	var s = pattern % [label, relabel()]
	s += "%d %s %.1f" % [n, "k", n * 0.5]
	s %= []
	var bad = "%d %d" % [n]
	var other = 5 % [n]
	var nested = "%s" % ["%s" % [[n, label]]]
	return [s, bad, other, nested, "%c" % [n + 62]]
