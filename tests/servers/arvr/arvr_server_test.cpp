// The AR/VR server, the interface base and positional trackers: the
// interface list and the primary choice, trackers with their ids per type,
// the world scale, re-centring, frame timings, and the mended refusals
// (a null primary, non-positive scales, non-finite poses, freed trackers).
#include "servers/arvr/arvr_interface.h"
#include "servers/arvr/arvr_positional_tracker.h"
#include "servers/arvr_server.h"

#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/os/thread.h"

#include "support/test_os.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace arvr_server_test {

// Copies the text into a std::string, so the result does not depend on the temporary buffer that
// utf8() returns.
std::string arvr_utf8(const String &p_text) {
	return std::string(p_text.utf8().get_data());
}

// A device whose head pose the test sets.
class ScriptedHeadset : public ARVRInterface {
	TDCLASS(ScriptedHeadset, ARVRInterface);

public:
	StringName name = "Scripted";
	bool initialized = false;
	// Pose before re-centring: get_transform_for_eye puts the server's reference frame in front of
	// it.
	Transform head;
	// Atomic because the threaded test increments it on the frame thread while the main thread
	// reads it in its loop condition.
	std::atomic<int> processed{ 0 };

	StringName get_name() const override { return name; }
	int get_capabilities() const override { return ARVR_STEREO; }
	bool is_initialized() const override { return initialized; }
	// Initialising also claims the primary slot, so tests that call this need no separate
	// set_primary_interface call.
	bool initialize() override {
		initialized = true;
		ARVRServer::get_singleton()->set_primary_interface(this);
		return true;
	}
	// Gives the slot up through the conditional clear, so shutting down one headset leaves another
	// headset's claim alone.
	void uninitialize() override {
		initialized = false;
		ARVRServer::get_singleton()->clear_primary_interface_if(this);
	}
	Size2 get_render_targetsize() override { return Size2(64, 32); }
	bool is_stereo() override { return true; }
	// Both eyes get the same result. The order matters: the head pose is applied first, then the
	// reference frame, then the camera transform.
	Transform get_transform_for_eye(Eyes p_eye, const Transform &p_cam_transform) override {
		return p_cam_transform * ARVRServer::get_singleton()->get_reference_frame() * head;
	}
	CameraMatrix get_projection_for_eye(Eyes p_eye, real_t p_aspect, real_t p_z_near, real_t p_z_far) override {
		CameraMatrix m;
		m.set_perspective(60, p_aspect, p_z_near, p_z_far);
		return m;
	}
	void commit_for_eye(Eyes p_eye, RID p_render_target, const Rect2 &p_screen_rect) override {}
	void process() override { processed++; }
};

// Records the server's signals as text.
class SignalLog : public Object {
	TDCLASS(SignalLog, Object);

public:
	std::vector<std::string> lines;
	// The added and removed signals share this handler and write the same text, so only the
	// position of a line in the log tells which one fired.
	void interface_event(const String &p_name) { lines.push_back("interface " + arvr_utf8(p_name)); }
	// Writes name, type number and id: a controller named left with id 1 gives "tracker left 1 1".
	void tracker_event(const String &p_name, int p_type, int p_id) { lines.push_back("tracker " + arvr_utf8(p_name) + " " + std::to_string(p_type) + " " + std::to_string(p_id)); }
	// The fixture connects signals by method name, so both handlers have to be bound here.
	static void _bind_methods() {
		ClassDB::bind_method("interface_event", &SignalLog::interface_event);
		ClassDB::bind_method("tracker_event", &SignalLog::tracker_event);
	}
};

// Compares the three basis vectors and the origin by distance, since rotations built from sines
// and cosines do not come out exact. The default tolerance is 0.0001 for each vector.
bool near(const Transform &p_a, const Transform &p_b, float p_eps = 1e-4f) {
	for (int i = 0; i < 3; i++) {
		if (p_a.basis[i].distance_to(p_b.basis[i]) > p_eps) {
			return false;
		}
	}
	return p_a.origin.distance_to(p_b.origin) <= p_eps;
}

// Gives each test a new server whose list signals are already connected to an empty log.
class ARVRServerTest : public ::testing::Test {
protected:
	// Declared first, so it is constructed before the log and destroyed after it.
	tandu_test::ScopedOS<tandu_test::TestOS> os;
	ARVRServer *server = nullptr;
	SignalLog log;

	static void SetUpTestSuite() {
		// The static flag keeps the registration to one time per process, even when the suite is
		// set up again in a repeated run.
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<ScriptedHeadset>();
			ClassDB::register_class<SignalLog>();
			registered = true;
		}
	}
	void SetUp() override {
		server = memnew(ARVRServer);
		for (const char *s : { "interface_added", "interface_removed" }) {
			server->connect(s, &log, "interface_event");
		}
		for (const char *s : { "tracker_added", "tracker_removed" }) {
			server->connect(s, &log, "tracker_event");
		}
	}
	// The log is a member, so it is still alive for signals sent while the server goes away.
	void TearDown() override { memdelete(server); }

	// Sets the name before the caller adds the headset, because the interface signals carry it.
	Ref<ScriptedHeadset> headset(const char *p_name) {
		Ref<ScriptedHeadset> h;
		h.instance();
		h->name = p_name;
		return h;
	}
};

// Pins the starting values the other tests build on, such as a world scale of 1 and an identity
// reference frame.
TEST_F(ARVRServerTest, AFreshServerHasNothingAndUnitScale) {
	EXPECT_EQ(ARVRServer::get_singleton(), server);
	EXPECT_EQ(server->get_world_scale(), 1);
	EXPECT_EQ(server->get_world_origin(), Transform());
	EXPECT_EQ(server->get_reference_frame(), Transform());
	EXPECT_EQ(server->get_interface_count(), 0);
	EXPECT_EQ(server->get_tracker_count(), 0);
	EXPECT_TRUE(server->get_primary_interface().is_null());
	EXPECT_EQ(server->get_last_process_usec(), 0u);
	EXPECT_EQ(server->get_hmd_transform(), Transform());
}

TEST_F(ARVRServerTest, InterfacesAreListedFoundAndRemovedByIdentity) {
	Ref<ScriptedHeadset> a = headset("A"), b = headset("B"), twin = headset("A");
	server->add_interface(a);
	EXPECT_REPORT(server->add_interface(a), "Interface was already added");
	server->add_interface(b);
	// The twin shares the name "A" but is another object, so it is accepted where the second add
	// of the same object was refused.
	server->add_interface(twin);
	EXPECT_REPORT(server->add_interface(Ref<ARVRInterface>()), "Condition ' p_interface.is_null() ' is true.");
	EXPECT_EQ(server->get_interface_count(), 3);

	Array list = server->get_interfaces();
	ASSERT_EQ(list.size(), 3);
	Dictionary first = list[0];
	EXPECT_EQ(int(first["id"]), 0);
	EXPECT_EQ(String(first["name"]), "A");
	EXPECT_EQ(server->find_interface("A"), a) << "the first of two of one name";
	EXPECT_REPORT(server->find_interface("C"), "Condition ' idx == -1 ' is true. returned: __null");
	// Three entries make 0 to 2 the valid indices, so 3 is the first one refused.
	EXPECT_REPORT(server->get_interface(3), "Index p_index=3 out of size (interfaces.size()=3)");

	// The primary survives its removal from the list, and is no longer processed.
	a->initialize();
	// Removal touches the list alone. The server still returns this headset as primary, but
	// _process walks the list and so no longer reaches it.
	server->remove_interface(a);
	EXPECT_EQ(server->get_primary_interface(), a);
	server->_process();
	EXPECT_EQ(a->processed, 0);
	EXPECT_REPORT(server->remove_interface(a), "Condition ' idx == -1 ' is true.");
	// Three adds and one removal make four lines; the refused calls leave no line.
	EXPECT_EQ(log.lines, (std::vector<std::string>{ "interface A", "interface B", "interface A", "interface A" }));

	// Only initialised interfaces are processed.
	b->initialize();
	server->_process();
	// Both are on the list, but only b was initialised, so the single _process call counts for b
	// and not for the twin.
	EXPECT_EQ(b->processed, 1);
	EXPECT_EQ(twin->processed, 0);
	server->_mark_commit();
	// Frame time runs from the last _process to the last commit, so the check holds whatever the
	// clock reads.
	EXPECT_EQ(server->get_last_frame_usec(), server->get_last_commit_usec() - server->get_last_process_usec());
}

TEST_F(ARVRServerTest, ThePrimaryIsSetByInitialisingAndClearedOnlyByItself) {
	Ref<ScriptedHeadset> a = headset("A"), b = headset("B");
	server->add_interface(a);
	server->add_interface(b);
	EXPECT_REPORT(a->set_is_primary(true), "Condition ' !is_initialized() ' is true.");
	EXPECT_FALSE(a->is_primary());

	// Writing the property runs initialize(), which makes the headset primary. Writing false
	// further down runs uninitialize() and empties the slot.
	a->set("interface_is_initialized", true);
	EXPECT_TRUE(a->is_primary());
	EXPECT_FALSE(b->is_primary());
	b->set_is_primary(false);
	EXPECT_EQ(server->get_primary_interface(), a) << "b was not the primary";
	server->clear_primary_interface_if(b);
	EXPECT_EQ(server->get_primary_interface(), a);
	// A null is refused instead of emptying the slot, so the current primary stays.
	EXPECT_REPORT(server->set_primary_interface(Ref<ARVRInterface>()), "Condition ' p_primary_interface.is_null() ' is true.");
	EXPECT_EQ(server->get_primary_interface(), a);
	a->set("interface_is_initialized", false);
	EXPECT_TRUE(server->get_primary_interface().is_null());

	// The base's defaults.
	EXPECT_EQ(ARVRInterface::Tracking_status(a->get_tracking_status()), ARVRInterface::ARVR_UNKNOWN_TRACKING);
	// The base accepts the write without effect, and the property still reads false.
	a->set("ar_is_anchor_detection_enabled", true);
	EXPECT_FALSE(bool(a->get("ar_is_anchor_detection_enabled")));
}

TEST_F(ARVRServerTest, TrackersTakeFreeIdsPerTypeAndHandsClaimOneAndTwo) {
	// Ids 1 and 2 are kept for the left and right hand, so other controllers start at 3. Anchors
	// have no such reserve and start at 1.
	EXPECT_EQ(server->get_free_tracker_id_for_type(ARVRServer::TRACKER_CONTROLLER), 3);
	EXPECT_EQ(server->get_free_tracker_id_for_type(ARVRServer::TRACKER_ANCHOR), 1);

	ARVRPositionalTracker *fresh = memnew(ARVRPositionalTracker);
	EXPECT_EQ(fresh->get_type(), ARVRServer::TRACKER_UNKNOWN);
	EXPECT_EQ(String(fresh->get_name()), "Unknown");
	EXPECT_EQ(fresh->get_tracker_id(), 0);
	EXPECT_EQ(fresh->get_joy_id(), -1);
	EXPECT_EQ(fresh->get_transform(false), Transform());
	EXPECT_FALSE(fresh->get_tracks_orientation());
	memdelete(fresh);

	// The type has to come before the hand, because set_hand refuses a left or right hand on
	// anything but a controller. Adding comes last, so the signal carries the final name and id.
	auto controller = [&](const char *p_name, ARVRPositionalTracker::TrackerHand p_hand) {
		ARVRPositionalTracker *t = memnew(ARVRPositionalTracker);
		t->set_name(p_name);
		t->set_type(ARVRServer::TRACKER_CONTROLLER);
		t->set_hand(p_hand);
		server->add_tracker(t);
		return t;
	};
	ARVRPositionalTracker *left = controller("left", ARVRPositionalTracker::TRACKER_LEFT_HAND);
	ARVRPositionalTracker *other = controller("other", ARVRPositionalTracker::TRACKER_HAND_UNKNOWN);
	ARVRPositionalTracker *second_left = controller("second left", ARVRPositionalTracker::TRACKER_LEFT_HAND);
	// The left hand moves from the id set_type gave it to 1, which frees 3 for the next
	// controller. The second left then gets 4 from set_type, finds 1 taken and stays there.
	EXPECT_EQ(left->get_tracker_id(), 1);
	EXPECT_EQ(other->get_tracker_id(), 3);
	EXPECT_EQ(second_left->get_tracker_id(), 4) << "id 1 is taken: it keeps the id set_type gave it";
	EXPECT_EQ(second_left->get_hand(), ARVRPositionalTracker::TRACKER_LEFT_HAND);
	EXPECT_EQ(server->find_by_type_and_id(ARVRServer::TRACKER_CONTROLLER, 4), second_left);
	// TRACKER_ANY is not treated as a mask here, so the controller with id 1 is not found.
	EXPECT_EQ(server->find_by_type_and_id(ARVRServer::TRACKER_ANY, 1), nullptr) << "types compare for equality";
	// Zero is the id of a tracker that has no type yet, so it is refused as a search key.
	EXPECT_REPORT(server->find_by_type_and_id(ARVRServer::TRACKER_CONTROLLER, 0), "Condition ' p_tracker_id == 0 ' is true. returned: __null");

	ARVRPositionalTracker *anchor = memnew(ARVRPositionalTracker);
	anchor->set_type(ARVRServer::TRACKER_ANCHOR);
	EXPECT_REPORT(anchor->set_hand(ARVRPositionalTracker::TRACKER_RIGHT_HAND), "Condition ' (type != ARVRServer::TRACKER_CONTROLLER) && (p_hand != ARVRPositionalTracker::TRACKER_HAND_UNKNOWN) ' is true.");
	EXPECT_EQ(anchor->get_hand(), ARVRPositionalTracker::TRACKER_HAND_UNKNOWN);
	server->add_tracker(anchor);

	// Freeing a registered tracker takes it off the list first, however
	// often it was added.
	server->add_tracker(other);
	memdelete(other);
	// The list held five entries, two of them the same tracker; freeing it drops both and leaves
	// three.
	EXPECT_EQ(server->get_tracker_count(), 3);
	EXPECT_EQ(server->find_by_type_and_id(ARVRServer::TRACKER_CONTROLLER, 3), nullptr);
	server->remove_tracker(left);
	EXPECT_REPORT(server->remove_tracker(left), "Condition ' idx == -1 ' is true.");
	// The last three "other" lines are its second add and the two removals made when it was freed.
	// The refused second removal of left adds nothing.
	EXPECT_EQ(log.lines, (std::vector<std::string>{ "tracker left 1 1", "tracker other 1 3", "tracker second left 1 4", "tracker Unknown 4 1", "tracker other 1 3", "tracker other 1 3", "tracker other 1 3", "tracker left 1 1" }));
	memdelete(left);
	memdelete(second_left);
	// Freeing the two trackers still listed empties the list without a remove_tracker call.
	memdelete(anchor);
	EXPECT_EQ(server->get_tracker_count(), 0);
}

TEST_F(ARVRServerTest, PositionsScaleByTheWorldScaleAndBadValuesAreRefused) {
	ARVRPositionalTracker *t = memnew(ARVRPositionalTracker);
	server->set_world_scale(2);
	// The rw position is unscaled: at scale 2, an rw x of 1 reads back as 2, and setting the
	// scaled x to 2 gives an rw x of 1 again.
	t->set_rw_position(Vector3(1, 0, 0));
	EXPECT_EQ(t->get_position(), Vector3(2, 0, 0));
	t->set_position(Vector3(2, 0, 0));
	EXPECT_EQ(t->get_rw_position(), Vector3(1, 0, 0));

	for (float bad : { 0.0f, -1.0f, NAN, INFINITY }) {
		// A new capture for each value keeps the counts apart, so every bad scale has to produce
		// exactly one report and leave the scale at 2.
		tandu_test::ReportCapture capture;
		server->set_world_scale(bad);
		EXPECT_EQ(capture.reports.size(), 1u) << bad;
		EXPECT_EQ(server->get_world_scale(), 2) << bad;
	}

	EXPECT_REPORT(t->set_orientation(Basis(Vector3(NAN, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1))), "Condition ' !arvr_is_finite(p_orientation) ' is true.");
	EXPECT_REPORT(t->set_rw_position(Vector3(0, INFINITY, 0)), "Condition ' !arvr_is_finite(p_rw_position) ' is true.");
	// The refused write changed nothing, so the last good position is still there.
	EXPECT_EQ(t->get_rw_position(), Vector3(1, 0, 0));
	// JOYPAD_ID_MAX is the first id past the valid range, while -1 is allowed and is also the
	// starting value.
	EXPECT_REPORT(t->set_joy_id(ARVRPositionalTracker::JOYPAD_ID_MAX), "Condition ' p_joy_id < -1 || p_joy_id >= JOYPAD_ID_MAX ' is true.");
	EXPECT_EQ(t->get_joy_id(), -1);

	t->set_rumble(-0.5);
	// A negative strength is not kept; it reads back as 0.
	EXPECT_EQ(t->get_rumble(), 0);
	t->set_rumble(0.7);
	// 0.7 has no exact binary form, so the comparison allows for rounding.
	EXPECT_FLOAT_EQ(t->get_rumble(), 0.7);
	memdelete(t);
}

TEST_F(ARVRServerTest, CentringOnTheHeadBuildsTheReferenceFrameByMode) {
	Ref<ScriptedHeadset> h = headset("H");
	server->add_interface(h);
	h->initialize();
	// A quarter turn about the vertical axis at a height of 1.7, so rotation, height and floor
	// position can be told apart in the results.
	const Transform turned(Basis(Vector3(0, 1, 0), Math_PI / 2), Vector3(1, 1.7, 2));
	h->head = turned;

	server->center_on_hmd(ARVRServer::RESET_FULL_ROTATION, false);
	// With full rotation and no kept height, the frame is the inverse of the head pose, and the
	// two multiply to identity.
	EXPECT_TRUE(near(server->get_reference_frame() * turned, Transform()));
	EXPECT_TRUE(near(server->get_hmd_transform(), Transform()));

	server->center_on_hmd(ARVRServer::RESET_FULL_ROTATION, true);
	EXPECT_NEAR(server->get_hmd_transform().origin.y, 1.7, 1e-5) << "the height is kept";

	server->center_on_hmd(ARVRServer::DONT_RESET_ROTATION, true);
	// Without a rotation reset the frame only shifts: a head at (1, 1.7, 2) gives (-1, 0, -2),
	// with y left at 0 to keep the height.
	EXPECT_TRUE(near(server->get_reference_frame(), Transform(Basis(), Vector3(-1, 0, -2))));

	// Pitched down 30 degrees after the turn: the turn goes, the pitch stays.
	const Basis pitched = Basis(Vector3(0, 1, 0), Math_PI / 2) * Basis(Vector3(1, 0, 0), -Math_PI / 6);
	h->head = Transform(pitched, Vector3());
	server->center_on_hmd(ARVRServer::RESET_BUT_KEEP_TILT, false);
	// The frame undoes only the quarter turn about the vertical axis, so the 30 degree pitch is
	// all that remains of the head rotation.
	EXPECT_TRUE(near(server->get_hmd_transform(), Transform(Basis(Vector3(1, 0, 0), -Math_PI / 6), Vector3())));

	// Straight down: only the vertical axis is left.
	h->head = Transform(Basis(Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(0, -1, 0)), Vector3());
	server->center_on_hmd(ARVRServer::RESET_BUT_KEEP_TILT, false);
	const Basis frame = server->get_reference_frame().basis;
	// Looking along the vertical, the forward axis has no horizontal part to take a heading from,
	// and the frame's x axis comes out with zero length.
	EXPECT_NEAR(frame.get_axis(0).length(), 0, 1e-5);
	EXPECT_NEAR(frame.get_axis(1).y, 1, 1e-5);

	// A tracker's adjusted transform carries the frame.
	ARVRPositionalTracker *t = memnew(ARVRPositionalTracker);
	t->set_rw_position(Vector3(0, 1, 0));
	// Passing true puts the reference frame in front of the plain transform; passing false leaves
	// it out.
	EXPECT_TRUE(near(t->get_transform(true), server->get_reference_frame() * t->get_transform(false)));
	memdelete(t);
}

TEST_F(ARVRServerTest, TheListsStaySoundWhileAnotherThreadProcessesFrames) {
	Ref<ScriptedHeadset> h = headset("H");
	server->add_interface(h);
	h->initialize();
	std::atomic<bool> done(false);
	// Captures by reference, which holds because the thread is joined before the locals go out of
	// scope.
	std::thread frames([&] {
		while (!done) {
			server->_process();
			server->get_primary_interface();
			server->_mark_commit();
		}
	});
	// Changes go on until the other thread has drawn a good number of frames.
	for (int i = 0; i < 300 || (h->processed < 100 && i < 3000000); i++) {
		// At least 300 passes run. After that the loop ends once 100 frames are processed, or at
		// 3,000,000 passes if the other thread is too slow. The extra headset is never
		// initialised, so only h is processed.
		Ref<ScriptedHeadset> extra = headset("extra");
		server->add_interface(extra);
		ARVRPositionalTracker *t = memnew(ARVRPositionalTracker);
		t->set_type(ARVRServer::TRACKER_ANCHOR);
		server->add_tracker(t);
		// The result is not used; the call is there to read the tracker list while the other
		// thread runs.
		server->find_by_type_and_id(ARVRServer::TRACKER_ANCHOR, 1);
		// Freeing the tracker also takes it off the server's list, so no remove_tracker call is
		// needed.
		memdelete(t);
		server->remove_interface(extra);
	}
	// Must come before the join, or the frame loop would never end.
	done = true;
	WITHIN_DEADLINE(frames.join());
	// Each pass removed what it added, so only h is left and no tracker remains.
	EXPECT_EQ(server->get_interface_count(), 1);
	EXPECT_EQ(server->get_tracker_count(), 0);
	EXPECT_GT(h->processed, 0);
}

} // namespace arvr_server_test
