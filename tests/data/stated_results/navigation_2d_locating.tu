extends Node

# 2D paths bending at a shared corner, starting outside every polygon or on
# a square's diagonal, across polygons that share one edge three times,
# and registration ids.
func square(poly, verts, x, y):
	var base = verts.size()
	for p in [Vector2(x, y), Vector2(x + 1, y), Vector2(x + 1, y + 1), Vector2(x, y + 1)]:
		verts.append(p)
	return PoolIntArray([base, base + 1, base + 2, base + 3])

func _ready():
	var nav = Navigation2D.new()
	add_child(nav)
	var poly = NavigationPolygon.new()
	var verts = []
	var polys = [square(poly, verts, 0, 0), square(poly, verts, 1, 0), square(poly, verts, 1, 1)]
	poly.vertices = PoolVector2Array(verts)
	for p in polys:
		poly.add_polygon(p)
	var first = nav.navpoly_add(poly, Transform2D())
	print("bending at the shared corner = ", nav.get_simple_path(Vector2(0.5, 0.3), Vector2(1.5, 1.8), true))
	print("starting outside = ", nav.get_simple_path(Vector2(0.5, -2), Vector2(1.5, 0.3), true))
	nav.navpoly_remove(first)
	var one = NavigationPolygon.new()
	one.vertices = PoolVector2Array([Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1)])
	one.add_polygon(PoolIntArray([0, 1, 2, 3]))
	var second = nav.navpoly_add(one, Transform2D())
	print("on the diagonal = ", nav.get_simple_path(Vector2(0.5, 0.5), Vector2(0.9, 0.1)), " closest ", nav.get_closest_point(Vector2(0.5, 0.5)))
	nav.navpoly_remove(second)
	var a = NavigationPolygon.new()
	a.vertices = PoolVector2Array([Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1)])
	a.add_polygon(PoolIntArray([0, 1, 2, 3]))
	var b = NavigationPolygon.new()
	b.vertices = PoolVector2Array([Vector2(1, 0), Vector2(2, 0), Vector2(2, 1), Vector2(1, 1)])
	b.add_polygon(PoolIntArray([3, 2, 1, 0]))
	var c = NavigationPolygon.new()
	c.vertices = PoolVector2Array([Vector2(1, 0), Vector2(3, 0), Vector2(1, 1)])
	c.add_polygon(PoolIntArray([0, 1, 2]))
	var ia = nav.navpoly_add(a, Transform2D())
	var ib = nav.navpoly_add(b, Transform2D())
	var ic = nav.navpoly_add(c, Transform2D())
	print("ids = ", [first, second, ia, ib, ic])
	print("the third on one edge = ", nav.get_simple_path(Vector2(0.5, 0.3), Vector2(2.5, 0.1), false))
	nav.navpoly_remove(ib)
	print("after the second left = ", nav.get_simple_path(Vector2(0.5, 0.3), Vector2(2.5, 0.1), false))
