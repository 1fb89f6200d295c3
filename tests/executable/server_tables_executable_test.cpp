// The servers' tables of records beside the main thread's frames: every
// creation a script can call on the rendering server and the two physics
// servers (found in the servers' bound methods, which their method lists
// make), each called on four threads with its kind's getters and a free,
// while the main thread draws and steps physics and makes, asks and frees
// the same kind; then the servers' own questions (render and process
// statistics, the shared test textures) the same way, in the default thread
// models and with the rendering and 2D physics servers each on a thread of
// its own. A run must end by itself with every row reached, each handle a
// thread got valid and given once, no sanitizer report and no crash.

#include "support/child_process.h"
#include "support/small_screen.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include "servers/physics_2d_server.h"
#include "servers/physics_server.h"
#include "servers/server_method_list.h"
#include "servers/visual_server.h"

#include <sys/stat.h>

#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// A hung game fails its row instead of the whole binary.
const int TABLES_RUN_TIMEOUT_SEC = 600;

const char *TABLES_PROJECT = "config_version=4\n\n[application]\n\nconfig/name=\"Server tables\"\nrun/main_scene=\"res://main.tscn\"\n";

const char *TABLES_SCENE = "[tu_scene load_steps=2 format=2]\n\n"
						   "[ext_resource path=\"res://main.tu\" type=\"Script\" id=1]\n\n"
						   "[node name=\"Main\" type=\"Node2D\"]\nscript = ExtResource( 1 )\n";

// Each row: a server's creation (or its server-wide questions), four threads
// calling it, its getters and free in rounds, while the main thread's
// frames draw a sprite and a cube and step falling bodies in both worlds,
// and make, ask and free the same kind each frame and each physics step.
// A row ends once the threads are done and the main thread has drawn and
// stepped since it began.
const char *TABLES_SCRIPT = R"(extends Node2D

var quitting = false
var rows = %ROWS%
var current = -1
var threads = []
var state = Mutex.new()
var finished = 0
var ids = {}
var made = 0
var valid = 0
var frames_in_row = 0
var steps_in_row = 0

# A handle argument a row names ("@body_a") is made for it when the server
# makes that kind without arguments; "@@" is the handle the row made.
func args_of(server, listed, rid, helpers):
	var args = []
	for a in listed:
		if typeof(a) == TYPE_STRING and a == "@@":
			args.append(rid)
		elif typeof(a) == TYPE_STRING and a.begins_with("@"):
			var kind = a.substr(1, a.length() - 1)
			for tail in ["_a", "_b", "_A", "_B"]:
				if kind.ends_with(tail):
					kind = kind.substr(0, kind.length() - 2)
			if server.has_method(kind + "_create"):
				var made_for = server.call(kind + "_create")
				helpers.append(made_for)
				args.append(made_for)
			else:
				args.append(RID())
		else:
			args.append(a)
	return args

func free_all(server, rids):
	for r in rids:
		if r.get_id() != 0:
			server.free_rid(r)
	rids.clear()

# One round of a row on any thread: a batch made, each asked every getter,
# then freed. Gives the ids of the handles made, 0 for an empty one.
func round_of(row, batch_size):
	var server = Engine.get_singleton(row[0])
	var got = []
	var helpers = []
	if row[1] == "":
		for g in row[3]:
			server.callv(g[0], args_of(server, g[1], null, helpers))
		free_all(server, helpers)
		return got
	var batch = []
	for i in range(batch_size):
		batch.append(server.callv(row[1], args_of(server, row[2], null, helpers)))
	for rid in batch:
		got.append(rid.get_id())
		if rid.get_id() != 0:
			for g in row[3]:
				server.callv(g[0], args_of(server, g[1], rid, helpers))
	free_all(server, batch)
	free_all(server, helpers)
	return got

func count(got, thread_done):
	state.lock()
	for id in got:
		made += 1
		if id != 0:
			valid += 1
			ids[id] = true
	if thread_done:
		finished += 1
	state.unlock()

func work(row):
	var got = []
	for r in range(%ROUNDS%):
		for id in round_of(row, %BATCH%):
			got.append(id)
	count(got, true)

func start_row():
	current += 1
	if current == rows.size():
		print("server rows swept: ", rows.size())
		quitting = true
		get_tree().quit()
		return
	ids = {}
	made = 0
	valid = 0
	finished = 0
	frames_in_row = 0
	steps_in_row = 0
	threads = []
	for i in range(4):
		var t = Thread.new()
		t.start(self, "work", rows[current])
		threads.append(t)

func end_row_if_done():
	state.lock()
	var done = finished
	state.unlock()
	if done < threads.size() or frames_in_row < 2 or steps_in_row < 2:
		return
	for t in threads:
		t.wait_to_finish()
	var row = rows[current]
	var name = row[1]
	if name == "":
		name = "questions"
	var needs = 0
	for a in row[2]:
		if typeof(a) == TYPE_STRING and a.begins_with("@"):
			needs += 1
	print("row ", row[0], ".", name, ": made ", made, " valid ", valid, " distinct ", ids.size(), " needs ", needs, " getters ", row[3].size())
	start_row()

func _ready():
	var img = Image.new()
	img.create(4, 4, false, Image.FORMAT_RGBA8)
	var tex = ImageTexture.new()
	tex.create_from_image(img)
	var sprite = Sprite.new()
	sprite.texture = tex
	add_child(sprite)
	var camera = Camera.new()
	camera.translation = Vector3(0, 2, 12)
	add_child(camera)
	camera.make_current()
	var cube = MeshInstance.new()
	cube.mesh = CubeMesh.new()
	add_child(cube)
	var floor_2d = StaticBody2D.new()
	var floor_shape_2d = CollisionShape2D.new()
	floor_shape_2d.shape = RectangleShape2D.new()
	floor_shape_2d.shape.extents = Vector2(400, 10)
	floor_2d.add_child(floor_shape_2d)
	floor_2d.position = Vector2(0, 300)
	add_child(floor_2d)
	var floor_3d = StaticBody.new()
	var floor_shape_3d = CollisionShape.new()
	floor_shape_3d.shape = BoxShape.new()
	floor_shape_3d.shape.extents = Vector3(50, 1, 50)
	floor_3d.add_child(floor_shape_3d)
	floor_3d.translation = Vector3(0, -5, 0)
	add_child(floor_3d)
	for i in range(10):
		var b2 = RigidBody2D.new()
		var s2 = CollisionShape2D.new()
		s2.shape = CircleShape2D.new()
		b2.add_child(s2)
		b2.position = Vector2(i * 30, -i * 20)
		add_child(b2)
		var b3 = RigidBody.new()
		var s3 = CollisionShape.new()
		s3.shape = SphereShape.new()
		b3.add_child(s3)
		b3.translation = Vector3(i * 2.5, i * 2, 0)
		add_child(b3)
	print("server rows: ", rows.size())
	start_row()

# The main thread's share of a row, once a frame and once a physics step.
func main_share():
	if quitting or current < 0 or current >= rows.size():
		return
	count(round_of(rows[current], 2), false)

func _physics_process(_d):
	main_share()
	steps_in_row += 1

func _process(_d):
	if quitting:
		return
	main_share()
	frames_in_row += 1
	end_row_if_done()
)";

// The rows, drawn from each server's method list: a row's method, under
// the name scripts call it by, and a script value of each of its
// parameters' types ("@name" for a handle, "@@" for the handle the row
// made; a row with a parameter no script value carries is left out).
struct ListedCall {
	std::string name;
	std::vector<std::string> args;
	bool reachable = true;
};

template <class T>
struct ScriptValue {
	// Enumerations travel as integers; anything else unlisted stays out.
	static const char *get() { return std::is_enum<T>::value ? "0" : nullptr; }
};
#define SCRIPT_VALUE(m_type, m_text) \
	template <>                      \
	struct ScriptValue<m_type> {     \
		static const char *get() { return m_text; } \
	};
SCRIPT_VALUE(bool, "false")
SCRIPT_VALUE(int, "0")
SCRIPT_VALUE(uint32_t, "0")
SCRIPT_VALUE(int64_t, "0")
SCRIPT_VALUE(uint64_t, "0")
SCRIPT_VALUE(float, "0.0")
SCRIPT_VALUE(double, "0.0")
SCRIPT_VALUE(String, "\"\"")
SCRIPT_VALUE(StringName, "\"\"")
SCRIPT_VALUE(Vector2, "Vector2()")
SCRIPT_VALUE(Vector3, "Vector3()")
SCRIPT_VALUE(Rect2, "Rect2()")
SCRIPT_VALUE(Transform2D, "Transform2D()")
SCRIPT_VALUE(Transform, "Transform()")
SCRIPT_VALUE(Basis, "Basis()")
SCRIPT_VALUE(Quat, "Quat()")
SCRIPT_VALUE(Plane, "Plane()")
SCRIPT_VALUE(AABB, "AABB()")
SCRIPT_VALUE(Color, "Color()")
SCRIPT_VALUE(Variant, "null")
SCRIPT_VALUE(Array, "[]")
SCRIPT_VALUE(Dictionary, "{}")
SCRIPT_VALUE(PoolVector<uint8_t>, "PoolByteArray()")
SCRIPT_VALUE(PoolVector<int>, "PoolIntArray()")
SCRIPT_VALUE(PoolVector<float>, "PoolRealArray()")
SCRIPT_VALUE(PoolVector<String>, "PoolStringArray()")
SCRIPT_VALUE(PoolVector<Vector2>, "PoolVector2Array()")
SCRIPT_VALUE(PoolVector<Vector3>, "PoolVector3Array()")
SCRIPT_VALUE(PoolVector<Color>, "PoolColorArray()")
SCRIPT_VALUE(Vector<Vector2>, "PoolVector2Array()")
SCRIPT_VALUE(Vector<Vector3>, "PoolVector3Array()")
SCRIPT_VALUE(Vector<Color>, "PoolColorArray()")
SCRIPT_VALUE(Vector<int>, "PoolIntArray()")
SCRIPT_VALUE(Vector<float>, "PoolRealArray()")
SCRIPT_VALUE(Vector<uint8_t>, "PoolByteArray()")
#undef SCRIPT_VALUE

template <class T>
struct ScriptValue<Ref<T>> {
	static const char *get() { return "null"; }
};

template <class T>
void add_script_arg(ListedCall &r_call, const char *p_name) {
	typedef std::decay_t<T> V;
	if (std::is_same<V, RID>::value) {
		std::string name = p_name;
		if (name.compare(0, 2, "p_") == 0) {
			name = name.substr(2);
		}
		r_call.args.push_back("\"@" + name + "\"");
		return;
	}
	const char *value = ScriptValue<V>::get();
	if (!value) {
		r_call.reachable = false;
		return;
	}
	r_call.args.push_back(value);
}

template <class C, class R, class... A>
ListedCall call_of_base(const char *p_name, R (C::*)(A...)) {
	ListedCall call;
	call.name = p_name;
	(add_script_arg<A>(call, ""), ...);
	return call;
}
template <class C, class R, class... A>
ListedCall call_of_base(const char *p_name, R (C::*)(A...) const) {
	ListedCall call;
	call.name = p_name;
	(add_script_arg<A>(call, ""), ...);
	return call;
}

// What a server's list holds for scripts: its creations, and the calls
// that answer (getters of a kind take its handle first; the server-wide
// questions take none).
struct ServerRows {
	std::string server;
	std::vector<ListedCall> creations;
	std::vector<ListedCall> answers;
};

#define _ROW_SCRIPTED(m_script) _ROW_SCRIPTED_##m_script
#define _ROW_SCRIPTED_SCRIPT(...) true
#define _ROW_SCRIPTED_SCRIPT_ADAPTED(...) false
#define _ROW_SCRIPTED_NO_SCRIPT false
#define _ROW_ARG(m_type, m_name) add_script_arg<m_type>(call, #m_name);
#define _ROW_CALL(m_name, m_params)                         \
	[]() {                                                  \
		ListedCall call;                                    \
		call.name = #m_name;                                \
		_LISTED_PAIRS(_ROW_ARG, _ROW_ARG, m_params)         \
		return call;                                        \
	}()
#define _ROW_ANSWER(m_name, m_params, m_script)                \
	if (_ROW_SCRIPTED(m_script)) {                            \
		ListedCall call = _ROW_CALL(m_name, m_params);        \
		if (std::string(#m_name).find("_create") != std::string::npos) { \
			r_rows.creations.push_back(call);                 \
		} else {                                              \
			r_rows.answers.push_back(call);                   \
		}                                                     \
	}

#define _ROWS_CREATE(m_name, m_route, m_pool, m_script) _ROW_ANSWER(m_name, (), m_script)
#define _ROWS_QUERY(m_ret, m_name, m_params, m_cv, m_route, m_script) _ROW_ANSWER(m_name, m_params, m_script)
#define _ROWS_LOCAL(m_ret, m_name, m_params, m_cv, m_route, m_script) _ROW_ANSWER(m_name, m_params, m_script)
#define _ROWS_MAIN_THREAD(m_ret, m_name, m_params, m_cv, m_neutral, m_route, m_script) _ROW_ANSWER(m_name, m_params, m_script)
#define _ROWS_BASE(m_name, m_script)                                                                                        \
	if (_ROW_SCRIPTED(m_script)) {                                                                                          \
		ListedCall call = call_of_base(#m_name, &Server::m_name);                                                           \
		(std::string(#m_name).find("_create") != std::string::npos ? r_rows.creations : r_rows.answers).push_back(call); \
	}

// Each server's list, expanded in a class of its own kind so that the
// list's types (ShapeType, BodyMode) are found.
struct VisualRows : DodazoRuzudu {
	typedef DodazoRuzudu Server;
	static void collect(ServerRows &r_rows) {
#define SERVER_CREATE _ROWS_CREATE
#define SERVER_QUERY _ROWS_QUERY
#define SERVER_LOCAL _ROWS_LOCAL
#define SERVER_MAIN_THREAD _ROWS_MAIN_THREAD
#define SERVER_BASE _ROWS_BASE
#include "servers/visual_server_methods.inc"
	}
};

struct Physics2DRows : Physics2DServer {
	typedef Physics2DServer Server;
	static void collect(ServerRows &r_rows) {
#define SERVER_CREATE _ROWS_CREATE
#define SERVER_QUERY _ROWS_QUERY
#define SERVER_LOCAL _ROWS_LOCAL
#define SERVER_MAIN_THREAD _ROWS_MAIN_THREAD
#define SERVER_BASE _ROWS_BASE
#include "servers/physics_2d_server_methods.inc"
	}
};

struct PhysicsRows : PhysicsServer {
	typedef PhysicsServer Server;
	static void collect(ServerRows &r_rows) {
#define SERVER_CREATE _ROWS_CREATE
#define SERVER_QUERY _ROWS_QUERY
#define SERVER_LOCAL _ROWS_LOCAL
#define SERVER_MAIN_THREAD _ROWS_MAIN_THREAD
#define SERVER_BASE _ROWS_BASE
#include "servers/physics_server_methods.inc"
	}
};

std::string script_list(const std::vector<std::string> &p_items) {
	std::string text = "[";
	for (size_t i = 0; i < p_items.size(); i++) {
		text += (i ? ", " : "") + p_items[i];
	}
	return text + "]";
}

std::string script_call(const ListedCall &p_call) {
	return script_list({ "\"" + p_call.name + "\"", script_list(p_call.args) });
}

// The game's rows: per server its questions, then each creation with the
// getters of its kind (a getter "shape_get_data" serves the kinds that end
// in "shape", "circle_shape" among them).
std::string table_of_rows(const std::vector<ServerRows> &p_servers, int *r_count) {
	std::vector<std::string> rows;
	for (const ServerRows &server : p_servers) {
		const std::string quoted = "\"" + server.server + "\"";
		std::vector<std::string> questions;
		for (const ListedCall &answer : server.answers) {
			const bool server_wide = answer.args.empty() || answer.args[0].compare(0, 2, "\"@") != 0;
			const bool asks = answer.name.compare(0, 4, "get_") == 0 || answer.name.compare(0, 4, "has_") == 0 || answer.name.compare(0, 3, "is_") == 0;
			if (answer.reachable && server_wide && asks) {
				questions.push_back(script_call(answer));
			}
		}
		rows.push_back(script_list({ quoted, "\"\"", "[]", script_list(questions) }));
		for (const ListedCall &creation : server.creations) {
			if (!creation.reachable) {
				continue;
			}
			const std::string kind = creation.name.substr(0, creation.name.find("_create"));
			std::vector<std::string> getters;
			for (ListedCall answer : server.answers) {
				if (!answer.reachable || answer.args.empty() || answer.args[0].compare(0, 2, "\"@") != 0) {
					continue;
				}
				for (const char *word : { "_get_", "_is_" }) {
					const size_t at = answer.name.find(word);
					if (at == std::string::npos || at == 0) {
						continue;
					}
					const std::string of = answer.name.substr(0, at);
					if (kind.size() >= of.size() && kind.compare(kind.size() - of.size(), of.size(), of) == 0) {
						answer.args[0] = "\"@@\"";
						getters.push_back(script_call(answer));
						break;
					}
				}
			}
			rows.push_back(script_list({ quoted, "\"" + creation.name + "\"", script_list(creation.args), script_list(getters) }));
		}
	}
	*r_count = int(rows.size());
	return script_list(rows);
}

// The rendering and 2D physics servers each on a thread of their own.
const char *SERVER_THREADS_OVERRIDE = "[rendering]\n\nthreads/thread_model=2\n\n[physics]\n\n2d/thread_model=2\n";

// A row's figures, as the game printed them.
struct TableRow {
	std::string name;
	int made = 0;
	int valid = 0;
	int distinct = 0;
	int needs = 0;
	int getters = 0;
};

std::vector<TableRow> table_rows(const std::string &p_out) {
	std::vector<TableRow> rows;
	std::istringstream lines(p_out);
	std::string line;
	while (std::getline(lines, line)) {
		if (line.compare(0, 4, "row ") != 0) {
			continue;
		}
		const size_t colon = line.find(": made ");
		if (colon == std::string::npos) {
			continue;
		}
		TableRow row;
		row.name = line.substr(4, colon - 4);
		std::string word;
		std::istringstream figures(line.substr(colon + 2));
		figures >> word >> row.made >> word >> row.valid >> word >> row.distinct >> word >> row.needs >> word >> row.getters;
		rows.push_back(row);
	}
	return rows;
}

struct ThreadModelRow {
	const char *name;
	const char *override_cfg;
};

const ThreadModelRow THREAD_MODELS[] = {
	{ "servers on the main thread", nullptr },
	{ "rendering and 2D physics each on a thread of its own", SERVER_THREADS_OVERRIDE },
};

// Runs a game whose root runs p_script, with p_override_cfg when given.
tandu_test::ChildRun run_tables_game(const std::string &p_script, const char *p_override_cfg) {
	tandu_test::TempDir dir;
	mkdir(dir.file("game").c_str(), 0755);
	mkdir(dir.file("data").c_str(), 0755);
	dir.write("game/project.tandu", TABLES_PROJECT);
	dir.write("game/main.tscn", TABLES_SCENE);
	dir.write("game/main.tu", p_script);
	if (p_override_cfg) {
		dir.write("game/override.cfg", p_override_cfg);
	}
	std::vector<std::string> env = { "XDG_DATA_HOME=" + dir.file("data"), "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy" };
	for (const std::string &entry : tandu_test::small_screen_env(64, 48)) {
		env.push_back(entry);
	}
	return tandu_test::run_child_process(TANDU_EXECUTABLE, { "--path", dir.file("game") }, dir.path(), env, TABLES_RUN_TIMEOUT_SEC);
}

TEST(ThreadObjectsExecutableTest, EveryServerCreationAndGetterOnFourThreadsBesideTheMainThreadsFrames) {
	std::vector<ServerRows> servers(3);
	servers[0].server = "DodazoRuzudu";
	VisualRows::collect(servers[0]);
	servers[1].server = "Physics2DServer";
	Physics2DRows::collect(servers[1]);
	servers[2].server = "PhysicsServer";
	PhysicsRows::collect(servers[2]);
	int listed_count = 0;
	const std::string listed = table_of_rows(servers, &listed_count);
	for (const ThreadModelRow &model : THREAD_MODELS) {
		SCOPED_TRACE(model.name);
		std::string script = TABLES_SCRIPT;
		for (const std::pair<std::string, std::string> &mark : { std::make_pair(std::string("%ROWS%"), listed), std::make_pair(std::string("%ROUNDS%"), std::string("3")), std::make_pair(std::string("%BATCH%"), std::string("4")) }) {
			script.replace(script.find(mark.first), mark.first.size(), mark.second);
		}
		const tandu_test::ChildRun run = run_tables_game(script, model.override_cfg);
		const std::string err = tandu_test::without_colour_codes(run.err);
		const std::string tail = err.size() > 20000 ? err.substr(err.size() - 20000) : err;
		EXPECT_FALSE(run.timed_out);
		EXPECT_EQ(run.status, 0) << run.out << tail;
		EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << tail;
		EXPECT_EQ(err.find("runtime error:"), std::string::npos) << tail;

		const size_t at = run.out.find("server rows: ");
		ASSERT_NE(at, std::string::npos) << run.out << tail;
		const int count = std::stoi(run.out.substr(at + 13));
		const std::vector<TableRow> rows = table_rows(run.out);
		// Three servers' questions, and the creations of each.
		EXPECT_EQ(count, listed_count) << run.out;
		EXPECT_GT(count, 40) << run.out;
		EXPECT_EQ(int(rows.size()), count) << run.out << tail;
		EXPECT_TRUE(tandu_test::has_line(run.out, "server rows swept: " + std::to_string(count))) << run.out;
		int getters = 0;
		int made_some = 0;
		for (const TableRow &row : rows) {
			SCOPED_TRACE(row.name);
			// Every handle a thread got is its own, never one another
			// thread or the main thread got too.
			EXPECT_EQ(row.distinct, row.valid);
			// A creation gives a handle to every caller on every thread, or
			// to none (what this back end does not make: GI probes,
			// particles; a texture of no image); one that needs others (a
			// joint's bodies) may refuse what the row could not make for it.
			if (row.needs == 0) {
				EXPECT_TRUE(row.valid == row.made || row.valid == 0) << row.valid << " of " << row.made;
			}
			made_some += row.valid > 0;
			getters += row.getters;
		}
		EXPECT_GT(made_some, 30) << run.out;
		EXPECT_GT(getters, 100) << run.out;
	}
}


// A thread that kept a world's direct space state (taken on the main
// thread) queries it while the main thread steps, makes and frees bodies
// in both worlds: every query of both states, with the floor in reach.
// The main thread's queries hit the floor; the threads' are refused with
// a report and give nothing, never reading a space being stepped.
const char *SPACE_QUERIES_SCRIPT = R"(extends Node2D

var quitting = false
var state = Mutex.new()
var finished = 0
var thread_hits = 0
var threads = []
var space2
var space3
var held = []

func queries(hits):
	var q2 = Physics2DShapeQueryParameters.new()
	var c2 = CircleShape2D.new()
	c2.radius = 50
	q2.set_shape(c2)
	q2.transform = Transform2D(0, Vector2(0, 300))
	var q3 = PhysicsShapeQueryParameters.new()
	var c3 = SphereShape.new()
	c3.radius = 3
	q3.set_shape(c3)
	q3.transform = Transform(Basis(), Vector3(0, -5, 0))
	# Casts from above the floors down onto them.
	var m2 = Physics2DShapeQueryParameters.new()
	m2.set_shape(c2)
	m2.transform = Transform2D(0, Vector2(0, 100))
	m2.motion = Vector2(0, 300)
	var m3 = PhysicsShapeQueryParameters.new()
	m3.set_shape(c3)
	m3.transform = Transform(Basis(), Vector3(0, 10, 0))
	var answers = [
		space2.intersect_ray(Vector2(0, 0), Vector2(0, 600)),
		space2.intersect_point(Vector2(0, 300)),
		space2.intersect_point_on_canvas(Vector2(0, 300), 0),
		space2.intersect_shape(q2),
		space2.collide_shape(q2),
		space2.get_rest_info(q2),
		space2.cast_motion(m2),
		space3.intersect_ray(Vector3(0, 20, 0), Vector3(0, -20, 0)),
		space3.intersect_shape(q3),
		space3.collide_shape(q3),
		space3.get_rest_info(q3),
		space3.cast_motion(m3, Vector3(0, -20, 0)),
	]
	for a in answers:
		if not a.empty():
			hits += 1
	return hits

func work(_u):
	var hits = 0
	for i in range(%QUERIES%):
		hits = queries(hits)
	state.lock()
	thread_hits += hits
	finished += 1
	state.unlock()

var spatial = Spatial.new()

func _ready():
	add_child(spatial)
	var floor_2d = StaticBody2D.new()
	var floor_shape_2d = CollisionShape2D.new()
	floor_shape_2d.shape = RectangleShape2D.new()
	floor_shape_2d.shape.extents = Vector2(400, 10)
	floor_2d.add_child(floor_shape_2d)
	floor_2d.position = Vector2(0, 300)
	add_child(floor_2d)
	var floor_3d = StaticBody.new()
	var floor_shape_3d = CollisionShape.new()
	floor_shape_3d.shape = BoxShape.new()
	floor_shape_3d.shape.extents = Vector3(50, 1, 50)
	floor_3d.add_child(floor_shape_3d)
	floor_3d.translation = Vector3(0, -5, 0)
	add_child(floor_3d)

func _physics_process(_d):
	if quitting:
		return
	if threads.empty():
		# Taken where the main thread may take them (with the 2D server on
		# its own thread, only while it waits between steps), once a step
		# has put the floors in both spaces.
		space2 = get_world_2d().direct_space_state
		space3 = spatial.get_world().direct_space_state
		print("main thread hits: ", queries(0))
		for i in range(4):
			var t = Thread.new()
			t.start(self, "work")
			threads.append(t)
	for b in held:
		b.free()
	held = []
	for i in range(20):
		var b2 = RigidBody2D.new()
		var s2 = CollisionShape2D.new()
		s2.shape = CircleShape2D.new()
		b2.add_child(s2)
		b2.position = Vector2(i * 30, (i % 5) * 20)
		add_child(b2)
		held.append(b2)
		var b3 = RigidBody.new()
		var s3 = CollisionShape.new()
		s3.shape = SphereShape.new()
		b3.add_child(s3)
		b3.translation = Vector3(i * 2.5, i % 4, 0)
		add_child(b3)
		held.append(b3)
	state.lock()
	var done = finished
	state.unlock()
	if done == threads.size():
		for t in threads:
			t.wait_to_finish()
		print("thread hits: ", thread_hits)
		quitting = true
		get_tree().quit()
)";

TEST(ThreadObjectsExecutableTest, DirectSpaceStatesKeptByThreadsAreRefusedWhileTheMainThreadSteps) {
	for (const ThreadModelRow &model : THREAD_MODELS) {
		SCOPED_TRACE(model.name);
		std::string script = SPACE_QUERIES_SCRIPT;
		script.replace(script.find("%QUERIES%"), 9, "300");
		const tandu_test::ChildRun run = run_tables_game(script, model.override_cfg);
		const std::string err = tandu_test::without_colour_codes(run.err);
		const std::string tail = err.size() > 20000 ? err.substr(err.size() - 20000) : err;
		EXPECT_FALSE(run.timed_out);
		EXPECT_EQ(run.status, 0) << run.out << tail;
		EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << tail;
		EXPECT_TRUE(tandu_test::has_line(run.out, "main thread hits: 12")) << run.out << tail;
		EXPECT_TRUE(tandu_test::has_line(run.out, "thread hits: 0")) << run.out << tail;
		EXPECT_NE(err.find("direct_state_query_off_main_thread"), std::string::npos) << tail;
	}
}

} // namespace
