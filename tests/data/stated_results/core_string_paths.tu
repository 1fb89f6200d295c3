extends Node

# Paths taken apart and joined as a script does it, with the shapes games
# write: roots, doubled and back slashes, dots in folder names, empty texts.
func _ready():
	for path in ["res://a", "C:/x", "C:", "\\", ""]:
		print("is_abs_path ", path, " = ", path.is_abs_path(), ", is_rel_path = ", path.is_rel_path())
	print("plus_file empty dir = ", "".plus_file("n"), ", empty name = ", "a".plus_file(""), ", both slashes = ", "a/".plus_file("/n"))
	for path in ["archive.tar.gz", ".hidden", "name.", "dir.d/file", ""]:
		print("get_extension ", path, " = [", path.get_extension(), "], get_basename = [", path.get_basename(), "]")
	for path in ["res://a/b.png", "res://b.png", "/b.png", "/a/b.png", "b.png", "C:/b.png", "a/b/", ""]:
		print("get_base_dir ", path, " = [", path.get_base_dir(), "]")
	for path in ["a\\b.png", "dir/", "plain", ""]:
		print("get_file ", path, " = [", path.get_file(), "]")
	# Called with fewer arguments, the methods take their stated defaults.
	print("strip_edges(false) = [", "  a  ".strip_edges(false), "], split only a divisor = ", "a,,b".split(","), ", typeof = ", typeof("a".split(",")), ", ", typeof("1".split_floats(",")))
	print("rfind one argument = ", "abab".rfind("ab"), ", find one argument = ", "abab".find("ab"), ", is_valid_hex_number no argument = ", "0x1f".is_valid_hex_number(), ", ", "1f".is_valid_hex_number())
	var text = "abcd"
	text.erase(1, 2)
	print("erase(1, 2) on abcd in place = ", text)
	text = "abcdef"
	text.erase(3, -2)
	print("erase(3, -2) on abcdef = ", text)
