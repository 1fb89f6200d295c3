extends Node

# The legacy tree player's graph: node kinds, connections, cycles, renames
# and the data it stores.
func _ready():
	var atp = AnimationTreePlayer.new()
	print("new player = ", atp.get_node_list(), " ", atp.node_get_type("out"), " ", atp.node_get_position("out"), " ", atp.node_get_input_count("out"))
	atp.add_node(AnimationTreePlayer.NODE_OUTPUT, "x")
	atp.add_node(AnimationTreePlayer.NODE_ANIMATION, "a")
	atp.add_node(AnimationTreePlayer.NODE_BLEND2, "b")
	atp.blend2_node_set_amount("b", 0.75)
	atp.add_node(AnimationTreePlayer.NODE_BLEND2, "b")
	print("added twice = ", atp.get_node_list().size(), " ", atp.blend2_node_get_amount("b"), " ", atp.node_exists("x"))
	print("a to out = ", atp.connect_nodes("a", "out", 0))
	print("a to b cuts out = ", atp.connect_nodes("a", "b", 1), " ", atp.are_nodes_connected("a", "out", 0))
	print("b to out = ", atp.connect_nodes("b", "out", 0))
	print("out into its own path = ", atp.connect_nodes("out", "b", 0), " ", atp.are_nodes_connected("out", "b", 0))
	atp.disconnect_nodes("b", 0)
	print("input past the count = ", atp.connect_nodes("a", "b", 2))
	print("a node to itself = ", atp.connect_nodes("b", "b", 0))
	atp.remove_node("out")
	print("out stays = ", atp.node_exists("out"))
	print("renames = ", atp.node_rename("zz", "zz"), " ", atp.node_rename("missing", "q"), " ", atp.node_rename("a", "out"), " ", atp.node_rename("a", ""), " ", atp.node_rename("out", "o2"))
	var fresh = AnimationTreePlayer.new()
	var data = fresh.get("data")
	print("data of a fresh player = ", data.nodes, " ", data.connections, " ", data.active, " [", data.master, "]")
	atp.free()
	fresh.free()
