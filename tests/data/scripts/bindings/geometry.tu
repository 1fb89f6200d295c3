extends SceneTree

func _init():
	print(Geometry.segment_intersects_segment_2d(Vector2(-1, 0), Vector2(1, 0), Vector2(0, -1), Vector2(0, 1)))
	print(Geometry.segment_intersects_segment_2d(Vector2(0, 0), Vector2(1, 0), Vector2(0, 1), Vector2(1, 1)))
	print(Geometry.triangulate_polygon(PoolVector2Array([Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1)])).size())
	print(Geometry.convex_hull_2d(PoolVector2Array([Vector2(0, 0), Vector2(1, 0), Vector2(0.5, 0.2), Vector2(0, 1)])))
	print(Geometry.build_box_planes(Vector3(1, 2, 3)).size(), " ", Geometry.build_cylinder_planes(1, 2, 8).size())
	print(Geometry.get_uv84_normal_bit(Vector3(0, 1, 0)))
	var atlas = Geometry.make_atlas(PoolVector2Array([Vector2(10.9, 5.2), Vector2(3, 3)]))
	print(atlas["points"].size(), " ", atlas["size"].x >= 10)
	quit()
