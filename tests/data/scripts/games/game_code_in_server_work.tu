extends Node
# Game code that a server runs inside its own work (a draw, a physics step)
# calls the server and waits for a thread that calls it too. The rows come
# from the engine's lists: every signal each server declares, each emitted in the
# draw (the rendering server's own by the draw itself, the others' by their
# server as a frame-drawn callback), and every receiver callback a server
# takes (its methods named *_callback). One row at a time; each prints
# "armed" when set up and "done" once its game code has waited, or "wait
# refused" where the wait was turned down.

# A row that never runs is given up after this long.
const ROW_DEADLINE_MSEC = 20000

var rows = []
var current = -1
var state = ""
var lock = Mutex.new()
var armed_at = 0
var stuck = []
var made_3d = []
var made_2d = []
var quitting = false

var tex
var box_3d
var rect_2d
var space_3d
var space_2d

func _ready():
	var img = Image.new()
	img.create(4, 4, false, Image.FORMAT_RGBA8)
	tex = ImageTexture.new()
	tex.create_from_image(img)
	box_3d = PhysicsServer.shape_create(PhysicsServer.SHAPE_BOX)
	PhysicsServer.shape_set_data(box_3d, Vector3(0.5, 0.5, 0.5))
	rect_2d = Physics2DServer.rectangle_shape_create()
	Physics2DServer.shape_set_data(rect_2d, Vector2(8, 8))
	space_3d = PhysicsServer.space_create()
	PhysicsServer.space_set_active(space_3d, true)
	space_2d = Physics2DServer.space_create()
	Physics2DServer.space_set_active(space_2d, true)

	var servers = []
	for c in ClassDB.get_class_list():
		for n in [c, c.substr(1, c.length() - 1)]:
			# The rendering server goes by its own name.
			if Engine.has_singleton(n) and (n.ends_with("Server") or n == "DodazoRuzudu") and not n in servers:
				servers.append(n)
	servers.sort()
	# What every object has (script_changed) is no server's.
	var objects = []
	for s in ClassDB.class_get_signal_list("Object"):
		objects.append(s["name"])
	for n in servers:
		var cls = Engine.get_singleton(n).get_class()
		for s in ClassDB.class_get_signal_list(cls):
			if s["name"] in objects:
				continue
			rows.append({"name": n + "." + s["name"], "server": n, "signal": s["name"], "runs_in": "DodazoRuzudu"})
		for m in ClassDB.class_get_method_list(cls):
			if m["name"].ends_with("_callback"):
				rows.append({"name": n + "." + m["name"], "server": n, "method": m["name"], "runs_in": n})
	print("rows: ", rows.size())

# What the row's game code and its thread ask the server its work runs in.
func ask(server):
	if server == "PhysicsServer":
		return PhysicsServer.shape_get_type(box_3d)
	if server == "Physics2DServer":
		return Physics2DServer.shape_get_type(rect_2d)
	return DodazoRuzudu.texture_get_width(tex.get_rid())

func game_code(index):
	lock.lock()
	var mine = index == current and state == "armed"
	if mine:
		state = "running"
	lock.unlock()
	if not mine:
		return
	var row = rows[index]
	var direct = ask(row["runs_in"])
	var t = Thread.new()
	t.start(self, "ask", row["runs_in"])
	var answer = t.wait_to_finish()
	lock.lock()
	if answer != null and answer == direct:
		print("row ", row["name"], ": done")
	else:
		print("row ", row["name"], ": wait refused")
		stuck.append(t)
	state = "done"
	lock.unlock()

func on_signal(index):
	game_code(index)

func on_frame_drawn(index):
	game_code(index)

func on_monitor(_status, _rid, _instance, _shape, _area_shape):
	game_code(current)

func on_force(_state, index):
	game_code(index)

func arm_3d(method, index):
	var ps = PhysicsServer
	var area = ps.area_create()
	ps.area_add_shape(area, box_3d)
	ps.area_set_monitorable(area, true)
	made_3d.append(area)
	var other
	if method == "area_set_area_monitor_callback":
		other = ps.area_create()
		ps.area_add_shape(other, box_3d)
		ps.area_set_monitorable(other, true)
	else:
		other = ps.body_create(PhysicsServer.BODY_MODE_RIGID)
		ps.body_add_shape(other, box_3d)
	made_3d.append(other)
	if method == "body_set_force_integration_callback":
		ps.body_set_force_integration_callback(other, self, "on_force", index)
	else:
		ps.call(method, area, self, "on_monitor")
		ps.area_set_space(area, space_3d)
	if method == "area_set_area_monitor_callback":
		ps.area_set_space(other, space_3d)
		# Areas meet where one moves.
		ps.area_set_transform(other, Transform(Basis(), Vector3(0.1, 0, 0)))
	else:
		ps.body_set_space(other, space_3d)

func arm_2d(method, index):
	var ps = Physics2DServer
	var area = ps.area_create()
	ps.area_add_shape(area, rect_2d)
	ps.area_set_monitorable(area, true)
	made_2d.append(area)
	var other
	if method == "area_set_area_monitor_callback":
		other = ps.area_create()
		ps.area_add_shape(other, rect_2d)
		ps.area_set_monitorable(other, true)
	else:
		other = ps.body_create()
		ps.body_set_mode(other, Physics2DServer.BODY_MODE_RIGID)
		ps.body_add_shape(other, rect_2d)
	made_2d.append(other)
	if method == "body_set_force_integration_callback":
		ps.body_set_force_integration_callback(other, self, "on_force", index)
	else:
		ps.call(method, area, self, "on_monitor")
		ps.area_set_space(area, space_2d)
	if method == "area_set_area_monitor_callback":
		ps.area_set_space(other, space_2d)
		ps.area_set_transform(other, Transform2D(0, Vector2(1, 0)))
	else:
		ps.body_set_space(other, space_2d)

func arm(index):
	var row = rows[index]
	var server = Engine.get_singleton(row["server"])
	if row.has("signal"):
		server.connect(row["signal"], self, "on_signal", [index], CONNECT_ONESHOT)
		if row["server"] != "DodazoRuzudu":
			DodazoRuzudu.request_frame_drawn_callback(server, "emit_signal", row["signal"])
	elif row["method"] == "request_frame_drawn_callback":
		DodazoRuzudu.request_frame_drawn_callback(self, "on_frame_drawn", index)
	elif row["server"] == "PhysicsServer":
		arm_3d(row["method"], index)
	elif row["server"] == "Physics2DServer":
		arm_2d(row["method"], index)
	else:
		print("row ", row["name"], ": no set-up")
		return false
	return true

func let_go():
	for rid in made_3d:
		PhysicsServer.free_rid(rid)
	made_3d = []
	for rid in made_2d:
		Physics2DServer.free_rid(rid)
	made_2d = []

func _process(_delta):
	if quitting:
		return
	lock.lock()
	var now = state
	var waiting = stuck
	stuck = []
	lock.unlock()
	# Out of the servers' work, the refused waits end.
	for t in waiting:
		t.wait_to_finish()
	if now == "armed" and OS.get_ticks_msec() - armed_at > ROW_DEADLINE_MSEC:
		print("row ", rows[current]["name"], ": never ran")
		now = "done"
	if now != "" and now != "done":
		return
	let_go()
	lock.lock()
	current += 1
	state = ""
	lock.unlock()
	if current == rows.size():
		print("rows ended: ", rows.size())
		quitting = true
		get_tree().quit()
		return
	print("row ", rows[current]["name"], ": armed")
	armed_at = OS.get_ticks_msec()
	# Armed before it is set up: its game code may run at once elsewhere.
	lock.lock()
	state = "armed"
	lock.unlock()
	if not arm(current):
		lock.lock()
		state = "done"
		lock.unlock()
