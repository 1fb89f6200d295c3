// AR/VR interfaces supplied by a C library (tests/data/redozevi/
// arvr_library.c, a stereo headset with scripted poses): registration and
// refusal of bad tables, forwarding of every operation, the primary
// interface, eye output, world scale, and controllers as joypads of the
// input.

#include "modules/redozevi/arvr/arvr_interface_redozevi.h"
#include "modules/redozevi/redozevi.h"
#include "modules/redozevi/redozevi_api.h"
#include "modules/redozevi/register_types.h"

#include "core/class_db.h"
#include "core/io/config_file.h"
#include "servers/arvr/arvr_positional_tracker.h"
#include "servers/arvr_server.h"
#include "servers/visual/visual_server_globals.h"

#include "core/os/input_stub.h"
#include "redozevi_test_support.h"
#include "support/recording_rasterizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The driver side of the joypads, recorded: which slots are connected, and
// every connection, button and axis change in order.
class ArvrTestInput : public tandu_test::InputStub {
	TDCLASS(ArvrTestInput, tandu_test::InputStub);

public:
	bool connected[16] = {};
	std::vector<std::string> changes;

	int get_unused_joy_id() override {
		for (int i = 0; i < 16; i++) {
			if (!connected[i]) {
				return i;
			}
		}
		return -1;
	}
	void joy_connection_changed(int p_idx, bool p_connected, const String &p_name, const String &p_guid) override {
		connected[p_idx] = p_connected;
		changes.push_back("pad " + std::to_string(p_idx) + (p_connected ? " connected " : " disconnected ") + p_name.utf8().get_data() + "|" + p_guid.utf8().get_data());
	}
	void joy_button(int p_device, int p_button, bool p_pressed) override {
		changes.push_back("pad " + std::to_string(p_device) + " button " + std::to_string(p_button) + (p_pressed ? " down" : " up"));
	}
	void joy_axis(int p_device, int p_axis, const JoyAxis &p_value) override {
		changes.push_back("pad " + std::to_string(p_device) + " axis " + std::to_string(p_axis) + " min " + std::to_string(p_value.min) + " value " + std::to_string(p_value.value));
	}
};

// Keeps the rectangle of every blit to the screen.
class ArvrBlitLog : public tandu_test::RecordingRasterizer {
public:
	std::vector<Rect2> blits;
	explicit ArvrBlitLog(tandu_test::RecordingBackend *p_log) :
			RecordingRasterizer(p_log) {}
	void blit_render_target_to_screen(RID p_render_target, const Rect2 &p_screen_rect, int p_screen) override {
		RecordingRasterizer::blit_render_target_to_screen(p_render_target, p_screen_rect, p_screen);
		blits.push_back(p_screen_rect);
	}
};

class RedozeviArvr : public ::testing::Test {
protected:
	static tandu_test::TempDir *dir;
	static void *library;
	static std::string library_path;
	ARVRServer *server = nullptr;
	ArvrTestInput *input = nullptr;

	static void SetUpTestSuite() {
		register_redozevi_types();
		dir = new tandu_test::TempDir;
		library_path = redozevi_test::build_library(dir->path(), "arvr_library.c", "libarvr.so");
		library = library_path.empty() ? nullptr : dlopen(library_path.c_str(), RTLD_NOW | RTLD_LOCAL);
		if (library) {
			call<void (*)(const tandu_core_api_struct *)>("arvr_use")(&api_struct);
		}
	}
	static void TearDownTestSuite() {
		unregister_redozevi_types();
		if (library) {
			dlclose(library);
		}
		delete dir;
	}
	template <class T>
	static T call(const char *p_name) {
		return reinterpret_cast<T>(dlsym(library, p_name));
	}
	void SetUp() override {
		ASSERT_NE(library, nullptr);
		server = memnew(ARVRServer);
		input = memnew(ArvrTestInput);
		call<void (*)(tandu_bool, int)>("arvr_steer")(1, 7);
	}
	void TearDown() override {
		if (server) {
			memdelete(server);
		}
		if (input) {
			memdelete(input);
		}
		EXPECT_EQ(call<int (*)()>("arvr_objects_alive")(), 0);
	}
	static void register_table(int p_which) {
		call<void (*)(int)>("arvr_register")(p_which);
	}
	Ref<ARVRInterfaceREDozevi> headset() {
		return Ref<ARVRInterfaceREDozevi>(Object::cast_to<ARVRInterfaceREDozevi>(server->find_interface("Scripted headset").ptr()));
	}
	static int controller() { return call<int (*)()>("arvr_controller")(); }
};

tandu_test::TempDir *RedozeviArvr::dir = nullptr;
void *RedozeviArvr::library = nullptr;
std::string RedozeviArvr::library_path;

// Versions 1 to 10 with any minor are taken; 0 and 11, and tables with a
// null entry, are refused with a report and make nothing.
TEST_F(RedozeviArvr, TablesAreRegisteredOrRefused) {
	struct Case {
		int which;
		const char *report;
		const char *registered_as;
	} cases[] = {
		{ 0, nullptr, "Scripted headset" },
		{ 1, nullptr, "Second headset" },
		{ 2, "Condition ' (p_interface->version.major == 0) || (p_interface->version.major > 10) ' is true.", nullptr },
		{ 3, "Condition ' (p_interface->version.major == 0) || (p_interface->version.major > 10) ' is true.", nullptr },
		{ 4, "AR/VR interface refused: its table has a null entry.", nullptr },
		{ 5, "AR/VR interface refused: its table has a null entry.", nullptr },
	};
	int count = 0;
	for (const Case &c : cases) {
		tandu_test::ReportCapture reports;
		register_table(c.which);
		if (c.report) {
			EXPECT_EQ(reports.messages(), std::vector<std::string>{ c.report }) << c.which;
			EXPECT_EQ(server->get_interface_count(), count) << c.which;
			continue;
		}
		EXPECT_EQ(reports.messages(), std::vector<std::string>{}) << c.which;
		ASSERT_EQ(server->get_interface_count(), ++count) << c.which;
		Ref<ARVRInterface> made = server->get_interface(count - 1);
		EXPECT_EQ(String(made->get_name()), String(c.registered_as));
		EXPECT_TRUE(made->is_class("ARVRInterfaceREDozevi"));
	}
	// The library's constructor was handed the engine's object.
	EXPECT_EQ(call<tandu_object *(*)()>("arvr_owner")(), server->get_interface(1).ptr());
	EXPECT_EQ(call<int (*)()>("arvr_objects_alive")(), 2);
	EXPECT_REPORT(api_extension_arvr_struct.tandu_arvr_register_interface(nullptr), "Parameter ' p_interface ' is null.");
	// Registration goes through the server's own checks of interface names.
	EXPECT_TRUE(server->find_interface("Second headset").is_valid());
}

// The library's answers come back as engine values.
TEST_F(RedozeviArvr, OperationsForwardToTheLibrary) {
	register_table(0);
	Ref<ARVRInterfaceREDozevi> vr = headset();
	ASSERT_TRUE(vr.is_valid());
	EXPECT_EQ(vr->get_capabilities(), ARVRInterface::ARVR_STEREO);
	EXPECT_TRUE(vr->is_stereo());
	EXPECT_EQ(vr->get_render_targetsize(), Size2(64, 48));
	EXPECT_FALSE(vr->get_anchor_detection_is_enabled());
	vr->set_anchor_detection_is_enabled(true);
	EXPECT_TRUE(vr->get_anchor_detection_is_enabled());

	const Transform camera(Basis(Vector3(0, 1, 0), 0.5), Vector3(1, 2, 3));
	server->set_world_scale(2);
	struct EyeCase {
		ARVRInterface::Eyes eye;
		float side;
		float skew;
	} eyes[] = {
		{ ARVRInterface::EYE_MONO, 0, 0 },
		{ ARVRInterface::EYE_LEFT, -0.1f, 0.1f },
		{ ARVRInterface::EYE_RIGHT, 0.1f, -0.1f },
	};
	for (const EyeCase &c : eyes) {
		const Transform eye = vr->get_transform_for_eye(c.eye, camera);
		EXPECT_EQ(eye.basis, camera.basis) << c.eye;
		// Beside the camera along its own x axis.
		const Vector3 expected = camera.origin + camera.basis.xform(Vector3(c.side, 0, 0));
		EXPECT_NEAR(eye.origin.distance_to(expected), 0, 1e-6) << c.eye;
		const CameraMatrix projection = vr->get_projection_for_eye(c.eye, 2.0, 1.0, 3.0);
		EXPECT_FLOAT_EQ(projection.matrix[0][0], 0.5f) << c.eye;
		EXPECT_FLOAT_EQ(projection.matrix[1][1], 1.0f) << c.eye;
		EXPECT_FLOAT_EQ(projection.matrix[2][0], c.skew) << c.eye;
		EXPECT_FLOAT_EQ(projection.matrix[2][2], -2.0f) << c.eye;
		EXPECT_FLOAT_EQ(projection.matrix[2][3], -1.0f) << c.eye;
		EXPECT_FLOAT_EQ(projection.matrix[3][2], -3.0f) << c.eye;
		EXPECT_FLOAT_EQ(projection.matrix[3][3], 0.0f) << c.eye;
		EXPECT_FLOAT_EQ(projection.matrix[0][1], 0.0f) << c.eye;
	}
	EXPECT_FLOAT_EQ(call<float (*)()>("arvr_worldscale")(), 2.0f);
	float frame[12];
	call<void (*)(float *)>("arvr_reference_frame")(frame);
	EXPECT_EQ(std::vector<float>(frame, frame + 12), (std::vector<float>{ 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0 }));
}

// Initialising makes the first interface up the primary one; a second one
// leaves it, and only the primary's uninitialise clears it.
TEST_F(RedozeviArvr, InitialisingTakesThePrimaryOnlyWhenFree) {
	register_table(0);
	register_table(1);
	Ref<ARVRInterface> first = server->find_interface("Scripted headset");
	Ref<ARVRInterface> second = server->find_interface("Second headset");
	ASSERT_TRUE(first.is_valid() && second.is_valid());

	call<void (*)(tandu_bool, int)>("arvr_steer")(0, 7);
	EXPECT_FALSE(first->initialize());
	EXPECT_TRUE(server->get_primary_interface().is_null());
	call<void (*)(tandu_bool, int)>("arvr_steer")(1, 7);

	EXPECT_TRUE(first->initialize());
	EXPECT_TRUE(first->is_initialized());
	EXPECT_EQ(server->get_primary_interface(), first);
	EXPECT_TRUE(second->initialize());
	EXPECT_EQ(server->get_primary_interface(), first);
	second->uninitialize();
	EXPECT_EQ(server->get_primary_interface(), first);
	first->uninitialize();
	EXPECT_FALSE(first->is_initialized());
	EXPECT_TRUE(server->get_primary_interface().is_null());

	// An interface still up when the server lets it go is taken down, then
	// its data handed back (the teardown counts the library's objects).
	EXPECT_TRUE(first->initialize());
	EXPECT_EQ(server->get_tracker_count(), 1);
	first.unref();
	second.unref();
}

// Made by class name, an interface has no table: every operation reports
// and answers neutrally.
TEST_F(RedozeviArvr, UnboundInterfacesReportAndAnswerNeutrally) {
	Ref<ARVRInterfaceREDozevi> vr;
	{
		tandu_test::ReportCapture construction;
		vr = Ref<ARVRInterfaceREDozevi>(Object::cast_to<ARVRInterfaceREDozevi>(ClassDB::instance("ARVRInterfaceREDozevi")));
	}
	ASSERT_TRUE(vr.is_valid());
	EXPECT_REPORT(EXPECT_EQ(vr->get_name(), StringName()), "Condition ' interface == __null ' is true. returned: StringName()");
	EXPECT_REPORT(EXPECT_EQ(vr->get_capabilities(), 0), "Condition ' interface == __null ' is true. returned: 0");
	EXPECT_REPORT(EXPECT_FALSE(vr->is_initialized()), "Condition ' interface == __null ' is true. returned: false");
	EXPECT_REPORT(EXPECT_FALSE(vr->initialize()), "Condition ' interface == __null ' is true. returned: false");
	EXPECT_REPORT(EXPECT_FALSE(vr->is_stereo()), "Condition ' interface == __null ' is true. returned: false");
	EXPECT_REPORT(EXPECT_FALSE(vr->get_anchor_detection_is_enabled()), "Condition ' interface == __null ' is true. returned: false");
	EXPECT_REPORT(EXPECT_EQ(vr->get_render_targetsize(), Size2()), "Condition ' interface == __null ' is true. returned: Size2()");
	EXPECT_REPORT(EXPECT_EQ(vr->get_transform_for_eye(ARVRInterface::EYE_LEFT, Transform(Basis(), Vector3(1, 0, 0))), Transform()), "Condition ' interface == __null ' is true. returned: Transform()");
	EXPECT_REPORT(EXPECT_EQ(vr->get_projection_for_eye(ARVRInterface::EYE_LEFT, 1, 1, 2).matrix[3][3], 1.0f), "Condition ' interface == __null ' is true. returned: CameraMatrix()");
	EXPECT_REPORT(vr->set_anchor_detection_is_enabled(true), "Condition ' interface == __null ' is true.");
	EXPECT_REPORT(vr->uninitialize(), "Condition ' interface == __null ' is true.");
	EXPECT_REPORT(vr->commit_for_eye(ARVRInterface::EYE_LEFT, RID(), Rect2()), "Condition ' interface == __null ' is true.");
	EXPECT_REPORT(vr->process(), "Condition ' interface == __null ' is true.");
	// A table with a null entry leaves it unbound.
	tandu_arvr_interface_redozevi broken = *call<const tandu_arvr_interface_redozevi *(*)()>("arvr_headset_table")();
	broken.commit_for_eye = nullptr;
	EXPECT_REPORT(vr->set_interface(&broken), "AR/VR interface refused: its table has a null entry.");
	EXPECT_EQ(call<int (*)()>("arvr_objects_alive")(), 0);
	EXPECT_REPORT(vr.unref(), "Condition ' interface == __null ' is true. returned: false");
}

// A rebound interface hands the old data back first; cleanup unbinds.
TEST_F(RedozeviArvr, BindingAgainOrCleaningUpHandsTheDataBack) {
	const tandu_arvr_interface_redozevi *table = call<const tandu_arvr_interface_redozevi *(*)()>("arvr_headset_table")();
	Ref<ARVRInterfaceREDozevi> vr;
	vr.instance();
	vr->set_interface(table);
	EXPECT_EQ(call<int (*)()>("arvr_objects_alive")(), 1);
	vr->set_interface(table);
	EXPECT_EQ(call<int (*)()>("arvr_objects_alive")(), 1);
	EXPECT_EQ(String(vr->get_name()), "Scripted headset");
	vr->cleanup();
	EXPECT_EQ(call<int (*)()>("arvr_objects_alive")(), 0);
	EXPECT_REPORT(vr->process(), "Condition ' interface == __null ' is true.");
	EXPECT_REPORT(vr.unref(), "Condition ' interface == __null ' is true. returned: false");
}

// The library's eye output: the left eye takes the left half of the
// screen rectangle, the right eye the right half, mono the whole; the
// screen is made the current target first.
TEST_F(RedozeviArvr, BlitsPlaceEachEyeInItsPartOfTheScreen) {
	tandu_test::RecordingBackend backend;
	ArvrBlitLog blits(&backend);
	Rasterizer *before = DodazoRuzuduGlobals::rasterizer;
	DodazoRuzuduGlobals::rasterizer = &blits;
	struct Case {
		int eye;
		Rect2 given;
		Rect2 shown;
	} cases[] = {
		{ 2, Rect2(0, 0, 1280, 720), Rect2(640, 0, 640, 720) },
		{ 1, Rect2(0, 0, 1280, 720), Rect2(0, 0, 640, 720) },
		{ 0, Rect2(0, 0, 1280, 720), Rect2(0, 0, 1280, 720) },
		{ 2, Rect2(100, 10, 300, 50), Rect2(250, 10, 150, 50) },
		{ 7, Rect2(5, 6, 7, 8), Rect2(5, 6, 7, 8) },
	};
	for (const Case &c : cases) {
		backend.calls.clear();
		blits.blits.clear();
		call<void (*)(tandu_int, float, float, float, float)>("arvr_blit")(c.eye, c.given.position.x, c.given.position.y, c.given.size.x, c.given.size.y);
		ASSERT_EQ(blits.blits.size(), 1u) << c.eye;
		EXPECT_EQ(blits.blits[0], c.shown) << c.eye;
		ASSERT_EQ(backend.calls.size(), 2u);
		EXPECT_EQ(backend.calls[0].name, "set_current_render_target");
		EXPECT_EQ(backend.calls[0].rid, RID());
		EXPECT_EQ(backend.calls[1].value, 0) << "screen 0";
	}
	DodazoRuzuduGlobals::rasterizer = before;
	// Without a rendering back end there is nothing to draw on.
	EXPECT_REPORT(call<void (*)(tandu_int, float, float, float, float)>("arvr_blit")(1, 0, 0, 8, 8), "Parameter ' rasterizer ' is null.");

	// The headset commits through the same entry.
	register_table(0);
	Ref<ARVRInterfaceREDozevi> vr = headset();
	DodazoRuzuduGlobals::rasterizer = &blits;
	blits.blits.clear();
	vr->commit_for_eye(ARVRInterface::EYE_RIGHT, RID(), Rect2(0, 0, 200, 100));
	DodazoRuzuduGlobals::rasterizer = before;
	float rect[4];
	EXPECT_EQ(call<int (*)(float *)>("arvr_last_blit")(rect), 2);
	EXPECT_EQ(Rect2(rect[0], rect[1], rect[2], rect[3]), Rect2(0, 0, 200, 100));
	ASSERT_EQ(blits.blits.size(), 1u);
	EXPECT_EQ(blits.blits[0], Rect2(100, 0, 100, 100));
}

// A controller is a tracker of the server and, while a slot is free, a
// joypad: its buttons and axes reach the input as that joypad's.
TEST_F(RedozeviArvr, ControllersAreTrackersAndJoypads) {
	input->connected[0] = true;
	const int left = call<tandu_int (*)(const char *, tandu_int)>("arvr_add_controller")("Left wand", 1);
	const int other = call<tandu_int (*)(const char *, tandu_int)>("arvr_add_controller")("Belt clip", 0);
	EXPECT_EQ(left, 1);
	EXPECT_EQ(other, 3);
	ARVRPositionalTracker *tracker = server->find_by_type_and_id(ARVRServer::TRACKER_CONTROLLER, left);
	ASSERT_NE(tracker, nullptr);
	EXPECT_EQ(String(tracker->get_name()), "Left wand");
	EXPECT_EQ(tracker->get_hand(), ARVRPositionalTracker::TRACKER_LEFT_HAND);
	EXPECT_TRUE(tracker->get_tracks_orientation());
	EXPECT_TRUE(tracker->get_tracks_position());
	EXPECT_EQ(tracker->get_orientation(), Basis());
	EXPECT_EQ(tracker->get_position(), Vector3());
	EXPECT_EQ(tracker->get_joy_id(), 1);
	EXPECT_EQ(server->find_by_type_and_id(ARVRServer::TRACKER_CONTROLLER, other)->get_hand(), ARVRPositionalTracker::TRACKER_HAND_UNKNOWN);
	EXPECT_EQ(server->find_by_type_and_id(ARVRServer::TRACKER_CONTROLLER, other)->get_joy_id(), 2);

	tracker->set_rumble(0.75f);
	EXPECT_FLOAT_EQ(call<float (*)(tandu_int)>("arvr_rumble")(left), 0.75f);
	EXPECT_FLOAT_EQ(call<float (*)(tandu_int)>("arvr_rumble")(99), 0.0f);

	auto press = call<void (*)(tandu_int, tandu_int, tandu_bool)>("arvr_press");
	auto axis = call<void (*)(tandu_int, tandu_int, float, tandu_bool)>("arvr_axis");
	press(left, 4, 1);
	axis(left, 1, 0.25f, 0);
	axis(other, 0, -0.5f, 1);
	press(left, 4, 0);
	// An id naming no controller is ignored.
	press(42, 1, 1);
	EXPECT_REPORT(press(0, 1, 1), "Condition ' p_tracker_id == 0 ' is true. returned: __null");
	call<void (*)(tandu_int)>("arvr_remove_controller")(left);
	EXPECT_EQ(server->find_by_type_and_id(ARVRServer::TRACKER_CONTROLLER, left), nullptr);
	EXPECT_EQ(server->get_tracker_count(), 1);
	call<void (*)(tandu_int)>("arvr_remove_controller")(other);
	EXPECT_EQ(server->get_tracker_count(), 0);
	const std::vector<std::string> expected = {
		"pad 1 connected Left wand|",
		"pad 2 connected Belt clip|",
		"pad 1 button 4 down",
		"pad 1 axis 1 min 0 value 0.250000",
		"pad 2 axis 0 min -1 value -0.500000",
		"pad 1 button 4 up",
		"pad 1 disconnected |",
		"pad 2 disconnected |",
	};
	EXPECT_EQ(input->changes, expected);
	EXPECT_EQ(input->get_unused_joy_id(), 1);
}

// An axis value that is no finite number never reaches the joypad: it would
// be read as the stick's position by every game script.
TEST_F(RedozeviArvr, ControllerAxesRefuseValuesThatAreNoNumber) {
	const int id = call<tandu_int (*)(const char *, tandu_int)>("arvr_add_controller")("Wand", 1);
	auto axis = call<void (*)(tandu_int, tandu_int, float, tandu_bool)>("arvr_axis");
	for (float value : { std::nanf(""), INFINITY, -INFINITY }) {
		EXPECT_REPORT(axis(id, 2, value, 1), "AR/VR controller axis value refused: it is no finite number.");
	}
	axis(id, 2, 0.5f, 1);
	call<void (*)(tandu_int)>("arvr_remove_controller")(id);
	const std::vector<std::string> expected = {
		"pad 0 connected Wand|",
		"pad 0 axis 2 min -1 value 0.500000",
		"pad 0 disconnected |",
	};
	EXPECT_EQ(input->changes, expected);
}

// With every slot taken a controller is still tracked, without a joypad.
TEST_F(RedozeviArvr, ControllersBeyondTheSlotsAreTrackedWithoutJoypad) {
	for (bool &slot : input->connected) {
		slot = true;
	}
	const int id = call<tandu_int (*)(const char *, tandu_int)>("arvr_add_controller")("Spare", 2);
	EXPECT_EQ(id, 2);
	ARVRPositionalTracker *tracker = server->find_by_type_and_id(ARVRServer::TRACKER_CONTROLLER, id);
	ASSERT_NE(tracker, nullptr);
	EXPECT_EQ(tracker->get_hand(), ARVRPositionalTracker::TRACKER_RIGHT_HAND);
	EXPECT_EQ(tracker->get_joy_id(), -1);
	call<void (*)(tandu_int, tandu_int, tandu_bool)>("arvr_press")(id, 1, 1);
	call<void (*)(tandu_int)>("arvr_remove_controller")(id);
	EXPECT_EQ(input->changes, std::vector<std::string>{});
	EXPECT_EQ(server->get_tracker_count(), 0);
}

// The headset's script over frames: a pose, then a button and an axis of
// its controller, as the server's per-frame process drives it.
TEST_F(RedozeviArvr, ScriptedPosesAndButtonsArriveFrameByFrame) {
	register_table(0);
	Ref<ARVRInterfaceREDozevi> vr = headset();
	ASSERT_TRUE(vr->initialize());
	const int id = controller();
	ASSERT_EQ(id, 1);
	ARVRPositionalTracker *wand = server->find_by_type_and_id(ARVRServer::TRACKER_CONTROLLER, id);
	ASSERT_NE(wand, nullptr);
	server->set_world_scale(2);
	server->_process();
	EXPECT_EQ(wand->get_rw_position(), Vector3(0.25, 1.5, -0.5));
	EXPECT_EQ(wand->get_position(), Vector3(0.5, 3, -1));
	for (int frame = 2; frame <= 5; frame++) {
		server->_process();
	}
	const std::vector<std::string> expected = {
		"pad 0 connected Scripted wand|",
		"pad 0 button 1 down",
		"pad 0 axis 2 min -1 value -0.500000",
		"pad 0 button 1 up",
	};
	EXPECT_EQ(input->changes, expected);
	vr->uninitialize();
	EXPECT_EQ(server->get_tracker_count(), 0);
	EXPECT_EQ(input->changes.back(), "pad 0 disconnected |");
}

// An interface the server lets go of hands its data back; controllers a
// library never removed go with the module, their trackers leaving the
// server; registered again, the entries add controllers as before.
TEST_F(RedozeviArvr, UnregistrationHandsEverythingBack) {
	register_table(0);
	register_table(1);
	EXPECT_EQ(call<int (*)()>("arvr_objects_alive")(), 2);
	server->remove_interface(server->find_interface("Second headset"));
	EXPECT_EQ(server->get_interface_count(), 1);
	EXPECT_EQ(call<int (*)()>("arvr_objects_alive")(), 1);

	auto add = call<tandu_int (*)(const char *, tandu_int)>("arvr_add_controller");
	EXPECT_EQ(add("Forgotten", 1), 1);
	EXPECT_EQ(add("Also forgotten", 0), 3);
	EXPECT_EQ(server->get_tracker_count(), 2);
	unregister_redozevi_types();
	EXPECT_EQ(server->get_tracker_count(), 0);
	register_redozevi_types();
	const int again = add("Again", 2);
	EXPECT_EQ(again, 2);
	EXPECT_EQ(server->get_tracker_count(), 1);
	call<void (*)(tandu_int)>("arvr_remove_controller")(again);
	EXPECT_EQ(server->get_tracker_count(), 0);
}

// Without the server or the input the entries report and answer neutrally.
TEST_F(RedozeviArvr, EntriesWithoutServerOrInputReport) {
	memdelete(server);
	server = nullptr;
	EXPECT_REPORT(EXPECT_FLOAT_EQ(call<float (*)()>("arvr_worldscale")(), 1.0f), "Parameter ' arvr_server ' is null.");
	float frame[12];
	EXPECT_NO_REPORT(call<void (*)(float *)>("arvr_reference_frame")(frame));
	EXPECT_EQ(std::vector<float>(frame, frame + 12), (std::vector<float>{ 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0 }));
	EXPECT_REPORT(EXPECT_EQ(call<tandu_int (*)(const char *, tandu_int)>("arvr_add_controller")("x", 1), 0), "Parameter ' arvr_server ' is null.");
	EXPECT_REPORT(call<void (*)(tandu_int)>("arvr_remove_controller")(1), "Parameter ' arvr_server ' is null.");
	EXPECT_REPORT(EXPECT_FLOAT_EQ(call<float (*)(tandu_int)>("arvr_rumble")(1), 0.0f), "Parameter ' arvr_server ' is null.");

	server = memnew(ARVRServer);
	memdelete(input);
	input = nullptr;
	EXPECT_REPORT(EXPECT_EQ(call<tandu_int (*)(const char *, tandu_int)>("arvr_add_controller")("x", 1), 0), "Parameter ' input ' is null.");
	EXPECT_REPORT(call<void (*)(tandu_int, tandu_int, tandu_bool)>("arvr_press")(1, 1, 1), "Parameter ' input ' is null.");
	EXPECT_REPORT(call<void (*)(tandu_int, tandu_int, float, tandu_bool)>("arvr_axis")(1, 1, 1, 1), "Parameter ' input ' is null.");
	EXPECT_EQ(server->get_tracker_count(), 0);
}

// A game's library registers its headset from its init entry, through the
// core table's extension list.
TEST_F(RedozeviArvr, ALibrarysInitEntryRegistersItsHeadset) {
	tandu_test::ScopedOS<redozevi_test::DeviceUnixOS> scoped;
	tandu_test::ProjectDirScope project{ dir->path() };
	Ref<ConfigFile> config;
	config.instance();
	config->set_value("entry", "Sailfish", "res://libarvr.so");
	Ref<REDozeviLibrary> description;
	description.instance();
	description->set_config_file(config);
	Ref<REDozevi> native;
	native.instance();
	native->set_library(description);
	ASSERT_TRUE(native->initialize());
	EXPECT_TRUE(headset().is_valid());
	memdelete(server);
	server = nullptr;
	EXPECT_TRUE(native->terminate());
}

} // namespace
