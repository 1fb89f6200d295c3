extends Spatial

# Riders on platforms that slide along -x at 2.5 units a second, one row
# each, 8 units apart. The level comes in once the game has stepped, as a
# level loaded from a menu does, 10 units from the origin. A rider stands on
# its platform from its first step or steps on 30 steps later, or on one
# that comes back into the level elsewhere.
const ANIMATED = preload("res://animated_platform.tscn")
const SCRIPTED = preload("res://scripted_platform.tscn")
const RIDER = preload("res://rider.tscn")
const JOIN_LATER = 30

# platform, mover, joins at, stop on slope, platform taken out of the level
# 10 steps before the rider joins and put back 20 units along then
const ROWS = [
	["animation", "slide", 0, false, false],
	["animation", "slide", JOIN_LATER, false, false],
	["animation", "snap", 0, false, false],
	["animation", "snap", JOIN_LATER, false, false],
	["script", "slide", 0, false, false],
	["script", "slide", JOIN_LATER, false, false],
	["script", "snap", 0, false, false],
	["script", "snap", JOIN_LATER, false, false],
	["animation", "slide", 0, true, false],
	["script", "snap", 0, true, false],
	["animation", "snap", JOIN_LATER, false, true],
	["script", "slide", JOIN_LATER, false, true],
]

var frame = 0
var rows = []

# Standing on the platform whose top's middle is at p_at.
func add_rider(p_row, p_at):
	var rider = RIDER.instance()
	rider.snap = p_row["row"][1] == "snap"
	rider.stop_on_slope = p_row["row"][3]
	rider.translation = p_at + Vector3(0, 1.15, 0)
	add_child(rider)
	p_row["rider"] = rider

func _physics_process(_delta):
	frame += 1
	if frame == 2:
		for i in range(ROWS.size()):
			var row = {"row": ROWS[i], "rider": null}
			if ROWS[i][2] == 0:
				# Ahead of its platform in the tree, as a level's player is:
				# it moves first in every step.
				add_rider(row, Vector3(10, 0, 8 * i))
			var platform = (ANIMATED if ROWS[i][0] == "animation" else SCRIPTED).instance()
			platform.translation = Vector3(10, 0, 8 * i)
			add_child(platform)
			if ROWS[i][0] == "animation":
				platform.get_node("Player").play("slide")
			row["platform"] = platform.get_node("Body")
			row["root"] = platform
			rows.append(row)
	if frame < 2:
		return
	var all_done = true
	for r in rows:
		if r["row"][4] and frame - 2 == r["row"][2] - 10:
			remove_child(r["root"])
		if r["rider"] == null and frame - 2 == r["row"][2]:
			if r["row"][4]:
				r["root"].translation.x += 20
				add_rider(r, r["root"].translation + r["platform"].translation)
				add_child(r["root"])
			else:
				add_rider(r, r["platform"].global_transform.origin)
		if r["rider"] == null or not r["rider"].done():
			all_done = false
	if all_done:
		for r in rows:
			var label = "%s %s %s%s" % [r["row"][0], r["row"][1], ("again" if r["row"][4] else "later") if r["row"][2] else "first", " stop_on_slope" if r["row"][3] else ""]
			print("row ", label, ": carried ", stepify(-r["rider"].carried(), 0.01), " largest ", stepify(r["rider"].largest, 0.01), " on_floor ", r["rider"].on_floor)
		print("server ", PhysicsServer.get_class())
		get_tree().quit()
