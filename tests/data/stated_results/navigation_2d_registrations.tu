extends Node

# Navigation polygons registered with a 2D navigation node, and a path over
# two that share an edge in opposite orders.
func poly(points):
	var np = NavigationPolygon.new()
	np.vertices = PoolVector2Array(points)
	var idx = PoolIntArray()
	for i in points.size():
		idx.append(i)
	np.add_polygon(idx)
	return np

func _ready():
	var nav = Navigation2D.new()
	add_child(nav)
	var a = poly([Vector2(0, 0), Vector2(10, 0), Vector2(10, 10), Vector2(0, 10)])
	var b = poly([Vector2(10, 10), Vector2(10, 0), Vector2(20, 0), Vector2(20, 10)])
	print("ids = ", nav.navpoly_add(a, Transform2D()), " ", nav.navpoly_add(b, Transform2D()), " ", nav.navpoly_add(poly([Vector2(50, 50), Vector2(60, 50), Vector2(60, 60)]), Transform2D()))
	var path = nav.get_simple_path(Vector2(2, 5), Vector2(18, 5))
	print("across the shared edge = ", path.size() >= 2, " ends ", path[path.size() - 1])
	var empty = NavigationPolygon.new()
	empty.vertices = PoolVector2Array([Vector2(0, 0), Vector2(1, 0)])
	print("a resource without polygons = ", nav.navpoly_add(empty, Transform2D()))
