extends Node2D

# Makes three rows of bricks from brick.tscn, breaks one a step (the ball's
# part, left out here), and shows the end screen when none is left.

const Brick = preload("res://brick.tscn")
# Loaded with the game, so the switch at the end has nothing to load.
const End = preload("res://end.tscn")

func _ready():
	for row in range(3):
		for column in range(6):
			var brick = Brick.instance()
			brick.position = Vector2(column * 40, row * 20)
			brick.connect("broken", self, "_on_brick_broken")
			# true: the copies are named Brick, Brick2, Brick3 ...
			$Bricks.add_child(brick, true)
	print("Scenes: the game made ", $Bricks.get_child_count(), " bricks, the last named ", $Bricks.get_child(17).name)

func _physics_process(_delta):
	var left = $Bricks.get_children()
	if not left.empty():
		left[0].hit()

func _on_brick_broken():
	Progress.bricks_broken += 1
	# queue_free takes a brick away at the end of the frame: the last one
	# is still a child here.
	if Progress.bricks_broken == 18:
		get_tree().change_scene_to(End)

func _exit_tree():
	print("Scenes: the game leaves the tree and is freed")
