extends Node

# SVG drawings written by a script and loaded as images.
func load_svg(name, text):
	var path = "user://" + name + ".svg"
	var f = File.new()
	f.open(path, File.WRITE)
	f.store_string(text)
	f.close()
	var i = Image.new()
	var err = i.load(path)
	return [err, i]

func _ready():
	var r = load_svg("rect", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"50\"><rect width=\"100\" height=\"50\" fill=\"#ff0000\"/></svg>")
	print("a 100 by 50 drawing = ", r[0], " ", r[1].get_size(), " format ", r[1].get_format())
	r[1].lock()
	print("its middle = ", r[1].get_pixel(50, 25))
	r[1].unlock()
	var odd = load_svg("odd", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10.9\" height=\"10.9\"></svg>")
	print("a 10.9 drawing = ", odd[1].get_size())
	var wide = load_svg("wide", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9000\" height=\"10\"></svg>")
	print("a 9000 wide drawing = ", wide[0])
