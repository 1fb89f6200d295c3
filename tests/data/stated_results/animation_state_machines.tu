extends Node

# State machine playback in an animation tree stepped by hand: starting,
# travelling along transitions and stopping.
var player
var target

func _anim():
	var a = Animation.new()
	a.length = 1.0
	a.loop = true
	var t = a.add_track(Animation.TYPE_VALUE)
	a.track_set_path(t, "T:rotation")
	a.track_insert_key(t, 0.0, 0.0)
	return a

func _ready():
	target = Node2D.new()
	target.name = "T"
	add_child(target)
	player = AnimationPlayer.new()
	add_child(player)
	player.root_node = player.get_path_to(self)
	for n in ["a", "b", "c"]:
		player.add_animation(n, _anim())
	var sm = AnimationNodeStateMachine.new()
	for n in ["A", "B", "C"]:
		var leaf = AnimationNodeAnimation.new()
		leaf.animation = n.to_lower()
		sm.add_node(n, leaf)
	sm.add_transition("A", "B", AnimationNodeStateMachineTransition.new())
	var immediate = AnimationNodeStateMachineTransition.new()
	immediate.switch_mode = AnimationNodeStateMachineTransition.SWITCH_MODE_IMMEDIATE
	sm.add_transition("B", "C", immediate)
	var tree = AnimationTree.new()
	add_child(tree)
	tree.anim_player = tree.get_path_to(player)
	tree.process_mode = AnimationTree.ANIMATION_PROCESS_MANUAL
	tree.tree_root = sm
	tree.active = true
	var pb = tree.get("parameters/playback")
	tree.advance(0.1)
	print("without a start state = ", pb.is_playing(), " [", pb.get_current_node(), "]")
	pb.travel("B")
	tree.advance(0.1)
	print("travel while stopped = ", pb.is_playing())
	sm.set_start_node("A")
	tree.advance(0.1)
	print("with a start state = ", pb.is_playing(), " ", pb.get_current_node())
	pb.travel("A")
	tree.advance(0.1)
	print("travel to the current state = ", pb.get_travel_path(), " ", pb.get_current_node())
	pb.stop()
	tree.advance(0.1)
	print("stopped = ", pb.is_playing())
	tree.advance(0.1)
	print("started again at the start = ", pb.is_playing(), " ", pb.get_current_node())
	pb.travel("C")
	tree.advance(0.1)
	print("a path through B = ", pb.get_current_node(), " ", pb.get_travel_path())
	pb.start("Nowhere")
	tree.advance(0.1)
	print("a start that names no state = ", pb.is_playing(), " ", sm.has_node("Nowhere"))
	sm.add_transition("A", "C", AnimationNodeStateMachineTransition.new())
	pb.start("A")
	tree.advance(0.1)
	pb.travel("C")
	tree.advance(0.1)
	print("a direct transition = ", pb.get_current_node(), " ", pb.get_travel_path())
