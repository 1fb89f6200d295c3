extends Node

# The class registry as a script asks it: instancing, ancestry, members
# reached by name and the order of a property list.
func usages(obj, count):
	var out = []
	for p in obj.get_property_list():
		if out.size() == count:
			break
		out.append("%s:%d" % [p["name"], p["usage"]])
	return out

func _ready():
	var mesh = ClassDB.instance("Mesh")
	print("instance of the old name Mesh = ", mesh.get_class())
	print("instance of a disabled class = ", ClassDB.instance("RootMotionView"), " enabled ", ClassDB.is_class_enabled("RootMotionView"))
	print("instance of a virtual class = ", ClassDB.instance("CanvasItem"))
	print("instance of an unknown class = ", ClassDB.instance("NoSuchClass"))
	print("is_parent_class of itself, unknown = ", ClassDB.is_parent_class("NoSuchClass", "NoSuchClass"))
	print("is_parent_class of the empty name = ", ClassDB.is_parent_class("", "Node"))
	print("is_parent_class of an unknown class = ", ClassDB.is_parent_class("NoSuchClass", "Node"))
	print("is_parent_class Button of Control = ", ClassDB.is_parent_class("Button", "Control"), " Control of Button ", ClassDB.is_parent_class("Control", "Button"))
	print("can_instance of an unknown class = ", ClassDB.can_instance("NoSuchClass"))
	print("can_instance of a virtual class = ", ClassDB.can_instance("CanvasItem"), " of Node ", ClassDB.can_instance("Node"))
	print("get_parent_class of an unknown class = [", ClassDB.get_parent_class("NoSuchClass"), "]")
	print("get_parent_class of Node2D = ", ClassDB.get_parent_class("Node2D"), " of Object [", ClassDB.get_parent_class("Object"), "]")
	print("class_exists = ", ClassDB.class_exists("Node"), " ", ClassDB.class_exists("NoSuchClass"))
	print("an ancestor's signal = ", ClassDB.class_has_signal("Button", "pressed"))
	print("a class constant read as a property = ", get("NOTIFICATION_READY"))
	print("is_class Object = ", is_class("Object"), " Node ", is_class("Node"), " Reference ", is_class("Reference"))
	print("extra arguments through call = ", call("get_name", 1, 2))
	var n = Node2D.new()
	print("property list order of a Node2D = ", usages(n, 4))
	var list = []
	for p in n.get_property_list():
		list.append(p["name"])
	print("categories of a Node2D = ", list.find("Node") < list.find("CanvasItem"), " ", list.find("CanvasItem") < list.find("Node2D"), " script after Node2D ", list.find("script") > list.find("Node2D"))
	n.free()
