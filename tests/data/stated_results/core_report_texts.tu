extends Node

# The texts of failed checks, as a script meets them.

func _ready():
	var http = HTTPClient.new()
	print("body chunk before a body = ", http.read_response_body_chunk().size())
	var mine = Tree.new()
	var other = Tree.new()
	var foreign = other.create_item()
	print("an item under another tree's = ", mine.create_item(foreign))
	mine.free()
	other.free()
