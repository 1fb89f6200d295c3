extends Node

# The "%" directives of a text read by the expression evaluator: flags,
# widths, signs, characters, and the formats and values that do not fit.
func _ready():
	for row in [["%c", 65], ["%c", "ab"], ["%c", 256], ["%c", -1], ["%c", "z"], ["%d", true], ["%", []], ["%q", 1], ["%d", [1, 2]], ["%d %d", [1]], ["", []], ["%5.2.1f", 1], ["%*d", ["a", 1]], ["%-5s|", "ab"], ["%5s|", "ab"], ["%5c|", 66], ["%s", null], ["%s %s", [[1], {}]], ["%x", -255], ["%+x", 255], ["%+05d", 42], ["%-+5d|", 42], ["%+5d|", 42], ["%.3d", 5], ["%f", -0.0], ["%.0f", 2.5], ["%.0f", 3.5], ["%5.1f|", -2.25], ["%-8.3f|", 1], ["%+f", 0], ["%d", 3.9], ["%d", -3.9], ["%o", -8], ["%X", 3735928559], ["%c", 65.5], ["%10%|", []]]:
		var e = Expression.new()
		e.parse("a % b", ["a", "b"])
		var r = e.execute([row[0], row[1]])
		print(row[0].c_escape(), " of ", var2str(row[1]).replace("\n", ""), " = [", r, "] ", e.has_execute_failed(), " [", e.get_error_text(), "]")
