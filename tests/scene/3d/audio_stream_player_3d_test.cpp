#include "scene/3d/audio_stream_player_3d.h"

#include "scene/3d/area.h"
#include "scene/3d/camera.h"
#include "scene/3d/listener.h"
#include "scene/main/shown_node.h"
#include "scene/resources/audio_stream_sample.h"
#include "scene/resources/world.h"
#include "servers/physics_server.h"
#include "support/recording_physics_server.h"
#include "support/audio_test_driver.h"
#include "support/engine_frame_stepper.h"
#include "scene/scene_test_util.h"
#include "support/test_os.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

namespace {

// A space whose point query reports the given objects, and whose areas are
// boxes of one point: the closest point is the area's own place.
class FakeSpaceState : public PhysicsDirectSpaceState {
	TDCLASS(FakeSpaceState, PhysicsDirectSpaceState);

public:
	std::vector<Object *> found;
	Vector3 closest;

	int intersect_point(const Vector3 &p_point, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) override {
		int count = 0;
		for (Object *o : found) {
			if (count < p_result_max) {
				r_results[count++].collider = o;
			}
		}
		return count;
	}
	Vector3 get_closest_point_to_object_volume(RID p_object, const Vector3 p_point) const override { return closest; }
};

class FakePhysicsServer : public tandu_test::LoggingPhysicsServer {
	TDCLASS(FakePhysicsServer, tandu_test::LoggingPhysicsServer);

public:
	FakeSpaceState state;

	void init() override {}
	void step(float p_step) override {}
	void sync() override {}
	void flush_queries() override {}
	void finish() override {}
	int get_process_info(ProcessInfo p_info) override { return 0; }
	PhysicsDirectSpaceState *space_get_direct_state(RID p_space) override { return &state; }
};

// A 3D player heard by the root viewport's current camera at the origin
// (looking down -Z), playing a 16-bit sample of 16384 / 32767.
class AudioStreamPlayer3DTest : public tandu_test::TreeTest {
protected:
	ManualAudioDriver driver;
	AudioServer *server = nullptr;
	Camera *camera = nullptr;
	AudioStreamPlayer3D *player = nullptr;
	Ref<AudioStreamSample> sample;

	void SetUp() override {
		TreeTest::SetUp();
		if (!ClassDB::class_exists("AudioServer")) {
			ClassDB::register_class<AudioServer>();
		}
		server = memnew(AudioServer);
		server->init();
		tree->get_root()->set_as_audio_listener(true);
		camera = memnew(Camera);
		root()->add_child(camera);
		camera->make_current();
		sample.instance();
		sample->set_format(AudioStreamSample::FORMAT_16_BITS);
		PoolVector<uint8_t> bytes;
		EXPECT_EQ(bytes.resize(44100 * 2), OK);
		{
			PoolVector<uint8_t>::Write w = bytes.write();
			for (int i = 0; i < 44100; i++) {
				w[i * 2] = 0x00;
				w[i * 2 + 1] = 0x40;
			}
		}
		sample->set_data(bytes);
		player = memnew(AudioStreamPlayer3D);
		player->set_stream(sample);
		root()->add_child(player);
	}

	void TearDown() override {
		root()->remove_child(player);
		memdelete(player);
		root()->remove_child(camera);
		memdelete(camera);
		sample.unref();
		server->finish();
		memdelete(server);
		TreeTest::TearDown();
	}

	// As a frame does: moves are heard at the flush before the physics step.
	void physics() {
		tree->flush_transform_notifications();
		player->notification(Node::NOTIFICATION_INTERNAL_PHYSICS_PROCESS);
	}

	std::vector<AudioFrame> step(int p_pairs = 1) {
		std::vector<int32_t> out(1024 * 2 * p_pairs);
		driver.process(1024, out.data());
		std::vector<AudioFrame> frames;
		for (int i = 0; i < 1024 * p_pairs; i++) {
			frames.push_back(AudioFrame(out[i * 2] / 2147481600.0f, out[i * 2 + 1] / 2147481600.0f));
		}
		return frames;
	}

	const AudioStreamPlayer3D::Output &output_at(const Vector3 &p_position) {
		player->set_translation(p_position);
		player->play();
		physics();
		EXPECT_EQ(player->get_output_count(), 1);
		return player->get_output(0);
	}
};

const float LEVEL = 16384 / 32767.0f;

TEST_F(AudioStreamPlayer3DTest, LevelFollowsTheAttenuationModel) {
	struct Case {
		AudioStreamPlayer3D::AttenuationModel model;
		float distance;
		float db;
	};
	const Case cases[] = {
		{ AudioStreamPlayer3D::ATTENUATION_INVERSE_DISTANCE, 2, -6.0206f },
		{ AudioStreamPlayer3D::ATTENUATION_INVERSE_DISTANCE, 10, -20.0f },
		{ AudioStreamPlayer3D::ATTENUATION_INVERSE_DISTANCE, 0.5f, 3.0f },
		{ AudioStreamPlayer3D::ATTENUATION_INVERSE_DISTANCE, 1, -0.0001f },
		{ AudioStreamPlayer3D::ATTENUATION_INVERSE_SQUARE_DISTANCE, 2, -12.0412f },
		{ AudioStreamPlayer3D::ATTENUATION_LOGARITHMIC, 2, -13.8629f },
	};
	for (const Case &c : cases) {
		player->set_attenuation_model(c.model);
		EXPECT_NEAR(player->_get_attenuation_db(c.distance), c.db, 1e-3) << c.model << " " << c.distance;
	}
	EXPECT_REPORT(player->set_attenuation_model(AudioStreamPlayer3D::AttenuationModel(3)), "Index p_model=3 out of size (3=3)");
	EXPECT_REPORT(player->set_emission_angle(90.5f), "Condition ' p_angle < 0 || p_angle > 90 ' is true.");
	EXPECT_REPORT(player->set_max_distance(-1), "Condition ' p_metres < 0.0 ' is true.");
	player->set_emission_angle(90);
	EXPECT_EQ(player->get_emission_angle(), 90.0f);
	EXPECT_EQ(player->get_max_distance(), 0.0f);
}

// Every distance is divided by the unit size: at 0 every place was silent
// (no level, or no number at the node itself), and below 0 or at no number
// too. Such a size is refused and the old one stays; an infinite one is no
// falloff, every distance at the capped level.
TEST_F(AudioStreamPlayer3DTest, UnitSizesThatAreNoPositiveNumberAreRefused) {
	const float inf = std::numeric_limits<float>::infinity();
	player->set_unit_size(2);
	const float refused[] = { 0.0f, -0.0f, -1.0f, -inf, std::numeric_limits<float>::quiet_NaN() };
	for (float v : refused) {
		EXPECT_REPORT(player->set_unit_size(v), tandu_test::utf8(shown_node(player)) + ": " + tandu_test::utf8(String::num(v)) + " for unit_size is refused; it takes a number above 0.");
		EXPECT_EQ(player->get_unit_size(), 2.0f) << v;
		EXPECT_NEAR(player->_get_attenuation_db(4), -6.0206f, 1e-3) << v;
		EXPECT_NEAR(output_at(Vector3(0, 0, -2)).volume[0].l, 0.5f, 1e-3) << v;
	}
	EXPECT_NO_REPORT(player->set_unit_size(inf));
	EXPECT_EQ(player->_get_attenuation_db(0), 3.0f);
	EXPECT_EQ(player->_get_attenuation_db(1e6f), 3.0f);
}

TEST_F(AudioStreamPlayer3DTest, StereoGainPanAndShelfByPlace) {
	struct Case {
		const char *what;
		Vector3 position;
		float max_distance;
		bool cone;
		float left, right, shelf_db;
	};
	const float half = 0.5f * 0.5f; // m at 2 units, both sides halved.
	const Case cases[] = {
		{ "ahead", Vector3(0, 0, -2), 0, false, half, half, -24 * 0.5f },
		{ "right", Vector3(2, 0, 0), 0, false, 0, 0.5f, -24 * 0.5f },
		{ "above", Vector3(0, 2, 0), 0, false, half, half, -24 * 0.5f },
		{ "near", Vector3(0, 0, -0.5f), 0, false, 0.70627f, 0.70627f, 0 },
		{ "half way to the limit", Vector3(0, 0, -5), 10, false, 0.05f, 0.05f, -24 * 0.9f },
		{ "at the limit", Vector3(0, 0, -10), 10, false, 0, 0, -24 },
		{ "limit, outside the cone", Vector3(0, 0, -10), 10, true, 0, 0, -36 },
	};
	for (const Case &c : cases) {
		player->set_max_distance(c.max_distance);
		player->set_emission_angle_enabled(c.cone);
		// The node's +Z points away from the camera behind it: outside the
		// 45-degree cone.
		AudioStreamPlayer3D::Output o = output_at(c.position);
		EXPECT_NEAR(o.volume[0].l, c.left, 1e-3) << c.what;
		EXPECT_NEAR(o.volume[0].r, c.right, 1e-3) << c.what;
		EXPECT_NEAR(Math::linear2db(o.filter_gain), c.shelf_db, 1e-2) << c.what;
		EXPECT_EQ(o.pitch_scale, 1.0f) << c.what;
		EXPECT_EQ(o.reverb_bus_index, -1) << c.what;
		player->stop();
		step();
	}
}

// Scripts may set any number; the bus never gets inf or NaN, and what the
// ranges allow is mixed as set.
TEST_F(AudioStreamPlayer3DTest, ScriptNumbersOutsideTheRangesNeverReachTheBusUnbounded) {
	const float inf = std::numeric_limits<float>::infinity();
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float top = Math::db2linear(24.0f);
	FakePhysicsServer physics_server;
	server->set_bus_count(2);
	server->set_bus_name(1, "Echo");
	Area *area = memnew(Area);
	area->set_use_reverb_bus(true);
	area->set_reverb_bus("Echo");
	physics_server.state.found = { area };
	struct Case {
		const char *what;
		float unit_db, max_db, unit_size, shelf_db, cutoff, amount;
		float gain, shelf_gain; // either side, straight ahead; the shelf's gain
	};
	const float m2 = 0.5f; // the default curve at 2 units
	const Case cases[] = {
		{ "defaults", 0, 3, 1, -24, 5000, 0.5f, m2 * 0.5f, Math::db2linear(-12.0f) },
		{ "1000 dB", 1000, 1000, 1, -24, 5000, 0.5f, top * 0.5f, 1 },
		{ "inf dB", inf, inf, 1, -24, 5000, 0.5f, top * 0.5f, 1 },
		{ "NaN cap", 1000, nan, 1, -24, 5000, 0.5f, top * 0.5f, 1 },
		{ "shelf at +1000 dB", 0, 3, 1, 1000, 5000, 0.5f, m2 * 0.5f, top },
		{ "shelf at NaN dB", 0, 3, 1, nan, 5000, 0.5f, m2 * 0.5f, 1 },
		{ "NaN cutoff", 0, 3, 1, -24, nan, 0.5f, m2 * 0.5f, Math::db2linear(-12.0f) },
		{ "cutoff at the top of its range", 0, 3, 1, -24, 50000, 0.5f, m2 * 0.5f, Math::db2linear(-12.0f) },
		{ "cutoff just under half the mix rate", 0, 3, 1, -24, 22000, 0.5f, m2 * 0.5f, Math::db2linear(-12.0f) },
		{ "inf reverb amount", 0, 3, 1, -24, 5000, inf, m2 * 0.5f, Math::db2linear(-12.0f) },
		{ "NaN reverb amount", 0, 3, 1, -24, 5000, nan, m2 * 0.5f, Math::db2linear(-12.0f) },
	};
	for (const Case &c : cases) {
		player->set_unit_db(c.unit_db);
		player->set_max_db(c.max_db);
		player->set_unit_size(c.unit_size);
		player->set_attenuation_filter_db(c.shelf_db);
		player->set_attenuation_filter_cutoff_hz(c.cutoff);
		area->set_reverb_amount(c.amount);
		AudioStreamPlayer3D::Output o = output_at(Vector3(0, 0, -2));
		EXPECT_NEAR(o.volume[0].l, c.gain, 1e-3) << c.what;
		EXPECT_NEAR(o.volume[0].r, c.gain, 1e-3) << c.what;
		EXPECT_NEAR(o.filter_gain, c.shelf_gain, 1e-3) << c.what;
		EXPECT_TRUE(std::isfinite(o.reverb_volume[0].l) && std::isfinite(o.reverb_volume[0].r)) << c.what;
		EXPECT_LE(std::abs(o.reverb_volume[0].l), top) << c.what;
		// Twice: a filter that went bad keeps it in its history.
		for (int s = 0; s < 2; s++) {
			step();
			for (int bus = 0; bus < 2; bus++) {
				const AudioFrame *frames = server->thread_get_channel_mix_buffer(bus, 0);
				for (int i = 0; i < 1024; i += 97) {
					EXPECT_TRUE(std::isfinite(frames[i].l) && std::isfinite(frames[i].r)) << c.what << " bus " << bus << " " << i;
				}
			}
		}
		player->stop();
		step();
	}
	memdelete(area);

	struct Refusal {
		std::function<void()> call;
		const char *report;
	};
	const Refusal refusals[] = {
		{ [&]() { player->set_max_distance(-1); }, "Condition ' p_metres < 0.0 ' is true." },
		{ [&]() { player->set_max_distance(nan); }, "Condition ' std::isnan(p_metres) ' is true." },
		{ [&]() { player->set_emission_angle(90.5f); }, "Condition ' p_angle < 0 || p_angle > 90 ' is true." },
		{ [&]() { player->set_emission_angle(nan); }, "Condition ' std::isnan(p_angle) ' is true." },
		{ [&]() { player->set_pitch_scale(0); }, "Condition ' p_pitch_scale <= 0.0 ' is true." },
	};
	for (const Refusal &r : refusals) {
		EXPECT_REPORT(r.call(), r.report);
	}
	EXPECT_EQ(player->get_max_distance(), 0.0f);
	EXPECT_EQ(player->get_emission_angle(), 45.0f);
	EXPECT_EQ(player->get_pitch_scale(), 1.0f);
}

// A node or listener placed at no number (a script's NaN) is heard by no
// speaker, in any speaker mode; the bus stays a number.
TEST_F(AudioStreamPlayer3DTest, PlacesThatAreNoNumberAreSilent) {
	const float nan = std::numeric_limits<float>::quiet_NaN();
	struct Case {
		AudioDriver::SpeakerMode mode;
		Vector3 node, camera;
	};
	const Case cases[] = {
		{ AudioDriver::SPEAKER_MODE_STEREO, Vector3(nan, 0, -2), Vector3() },
		{ AudioDriver::SPEAKER_SURROUND_31, Vector3(nan, 0, -2), Vector3() },
		{ AudioDriver::SPEAKER_SURROUND_71, Vector3(nan, 0, -2), Vector3() },
		{ AudioDriver::SPEAKER_SURROUND_71, Vector3(0, 0, -2), Vector3(0, nan, 0) },
	};
	for (const Case &c : cases) {
		driver.mode = c.mode;
		camera->set_translation(c.camera);
		int pairs = c.mode + 1;
		AudioStreamPlayer3D::Output o = output_at(c.node);
		for (int k = 0; k < pairs; k++) {
			EXPECT_EQ(o.volume[k].l, 0.0f) << c.mode << " pair " << k;
			EXPECT_EQ(o.volume[k].r, 0.0f) << c.mode << " pair " << k;
		}
		step(pairs);
		for (int k = 0; k < pairs; k++) {
			const AudioFrame *frames = server->thread_get_channel_mix_buffer(0, k);
			EXPECT_TRUE(std::isfinite(frames[500].l) && std::isfinite(frames[500].r)) << c.mode << " pair " << k;
		}
		player->stop();
		step(pairs);
	}
}

TEST_F(AudioStreamPlayer3DTest, SurroundPansByTheAngleToTheNodesAxis) {
	struct Case {
		AudioDriver::SpeakerMode mode;
		Vector3 camera;
		float pairs[4][2];
	};
	const Case cases[] = {
		// The camera on the node's -Z axis: the node faces away.
		{ AudioDriver::SPEAKER_SURROUND_71, Vector3(0, 0, -5), { { 0.2f, 0.2f }, { 1, 1 }, { 0.6f, 0.6f }, { 0.8f, 0.8f } } },
		{ AudioDriver::SPEAKER_SURROUND_71, Vector3(0, 0, 5), { { 0.8f, 0.8f }, { 1, 1 }, { 0.4f, 0.4f }, { 0.2f, 0.2f } } },
		{ AudioDriver::SPEAKER_SURROUND_51, Vector3(0, 0, -5), { { 0.2f, 0.2f }, { 1, 1 }, { 0.6f, 0.6f }, { 0, 0 } } },
	};
	for (const Case &c : cases) {
		driver.mode = c.mode;
		camera->set_translation(c.camera);
		AudioStreamPlayer3D::Output o = output_at(Vector3());
		float m = Math::db2linear(player->_get_attenuation_db(5));
		int pairs = c.mode + 1;
		for (int k = 0; k < pairs; k++) {
			EXPECT_NEAR(o.volume[k].l, c.pairs[k][0] * m, 1e-3) << c.mode << " pair " << k;
			EXPECT_NEAR(o.volume[k].r, c.pairs[k][1] * m, 1e-3) << c.mode << " pair " << k;
		}
		std::vector<AudioFrame> out = step(pairs);
		// The centre pair is not filtered away at this distance: the shelf
		// only cuts highs, and the sample is constant.
		EXPECT_NEAR(out[900 * pairs + 1].l, LEVEL * m, 2e-3) << c.mode;
		player->stop();
		step(pairs);
	}
}

TEST_F(AudioStreamPlayer3DTest, ListenersCamerasAndTheEightOutputLimit) {
	// A listener hears in place of the camera.
	Listener *listener = memnew(Listener);
	listener->set_translation(Vector3(0, 0, 10));
	root()->add_child(listener);
	listener->make_current();
	AudioStreamPlayer3D::Output o = output_at(Vector3(0, 0, 8));
	EXPECT_NEAR(o.volume[0].l, 0.25f, 1e-3);
	root()->remove_child(listener);
	memdelete(listener);
	player->stop();
	step();

	// Nine listening viewports sharing the world: the first eight hear it.
	Ref<World> world = tree->get_root()->find_world();
	Node *holder = memnew(Node);
	root()->add_child(holder);
	std::vector<Viewport *> viewports;
	for (int i = 0; i < 9; i++) {
		Viewport *vp = memnew(Viewport);
		vp->set_world(world);
		vp->set_as_audio_listener(true);
		holder->add_child(vp);
		Camera *c = memnew(Camera);
		vp->add_child(c);
		c->make_current();
		viewports.push_back(vp);
	}
	player->set_translation(Vector3(0, 0, -2));
	player->play();
	physics();
	EXPECT_EQ(player->get_output_count(), 8);
	// A second current camera in one viewport replaces the first.
	Camera *first_of_viewport_0 = viewports[0]->get_camera();
	Camera *other = memnew(Camera);
	viewports[0]->add_child(other);
	other->make_current();
	List<Camera *> cameras;
	world->get_camera_list(&cameras);
	EXPECT_EQ(cameras.size(), 10);
	// The list is in the world's key order: the replaced camera is gone.
	EXPECT_NE(cameras.find(other), nullptr);
	EXPECT_EQ(cameras.find(first_of_viewport_0), nullptr);

	root()->remove_child(holder);
	memdelete(holder);
	cameras.clear();
	world->get_camera_list(&cameras);
	EXPECT_EQ(cameras.size(), 1);
}

TEST_F(AudioStreamPlayer3DTest, AreasRouteAndSendToReverb) {
	FakePhysicsServer physics_server;
	server->set_bus_count(3);
	server->set_bus_name(1, "Cave");
	server->set_bus_name(2, "Echo");
	Area *area = memnew(Area);
	area->set_audio_bus_override(true);
	area->set_audio_bus("Cave");
	area->set_use_reverb_bus(true);
	area->set_reverb_bus("Echo");
	area->set_reverb_amount(0.5f);
	physics_server.state.found = { area };

	// Not uniform: the send is the direct gain times the amount.
	AudioStreamPlayer3D::Output o = output_at(Vector3(0, 0, -2));
	EXPECT_EQ(o.bus_index, 1);
	EXPECT_EQ(o.reverb_bus_index, 2);
	EXPECT_NEAR(o.reverb_volume[0].l, 0.25f * 0.5f, 1e-3);
	std::vector<AudioFrame> out = step();
	// Both buses send on to the master: direct plus reverb.
	EXPECT_NEAR(out[500].l, LEVEL * (0.25f + 0.125f), 2e-3);
	player->stop();
	step();

	// Fully uniform, the area's volume right at the listener: the send is the
	// centre value at full level.
	area->set_reverb_uniformity(1);
	physics_server.state.closest = Vector3();
	o = output_at(Vector3(0, 0, -2));
	EXPECT_NEAR(o.reverb_volume[0].l, Math::db2linear(3.0f) * 0.5f * 0.5f, 1e-3);
	EXPECT_NEAR(o.reverb_volume[0].r, Math::db2linear(3.0f) * 0.5f * 0.5f, 1e-3);
	// A far area volume beyond the maximum distance hears nothing.
	player->set_max_distance(5);
	physics_server.state.closest = Vector3(0, 0, -20);
	player->play();
	physics();
	EXPECT_EQ(player->get_output_count(), 0);
	memdelete(area);
}

TEST_F(AudioStreamPlayer3DTest, RequestsFadeAndOutOfRangeHolds) {
	// No listening camera with the pause mode: the playback holds.
	tree->get_root()->set_as_audio_listener(false);
	player->set_out_of_range_mode(AudioStreamPlayer3D::OUT_OF_RANGE_PAUSE);
	player->play(0.25);
	physics();
	EXPECT_EQ(player->get_output_count(), 0);
	step();
	EXPECT_NEAR(player->get_playback_position(), 0.25, 1e-4);
	player->set_out_of_range_mode(AudioStreamPlayer3D::OUT_OF_RANGE_MIX);
	step();
	EXPECT_NEAR(player->get_playback_position(), 0.25 + 1024 / 44100.0, 1e-4);

	// Listening again: pause fades out over 128 frames, unpausing fades in.
	tree->get_root()->set_as_audio_listener(true);
	player->set_translation(Vector3(0, 0, -1));
	physics();
	std::vector<AudioFrame> out = step();
	float level = out[1000].l;
	EXPECT_GT(level, 0.1f);
	player->set_stream_paused(true);
	out = step();
	EXPECT_NEAR(out[0].l, level, 1e-3);
	EXPECT_EQ(out[128].l, 0.0f);
	player->set_stream_paused(false);
	out = step();
	EXPECT_NEAR(out[0].l, 0.0f, 1e-3);
	EXPECT_NEAR(out[1023].l, level, 2e-3);

	// A stop ends processing without "finished".
	tandu_test::TraceNode *watcher = tandu_test::make_node("watcher");
	player->connect("finished", watcher, "on_signal", varray(String("finished")));
	tandu_test::trace().clear();
	player->stop();
	step();
	EXPECT_FALSE(player->is_playing());
	physics();
	EXPECT_FALSE(player->is_physics_processing_internal());
	EXPECT_TRUE(tandu_test::trace().empty());
	memdelete(watcher);
}

// Doppler: the trackers of the node and of the listening camera measure
// velocity over the engine's frame clock (idle step, microseconds) or its
// physics frames (physics step, 60 a second). Each case moves them for a
// tenth of a second from 100 units in front of the camera; the output's
// pitch factor and the playback's advance over one mix step follow it.
TEST_F(AudioStreamPlayer3DTest, DopplerShiftsPitchByTheApproachSpeed) {
	Engine engine;
	const AudioStreamPlayer3D::DopplerTracking NODE_OFF = AudioStreamPlayer3D::DOPPLER_TRACKING_DISABLED;
	const AudioStreamPlayer3D::DopplerTracking NODE_IDLE = AudioStreamPlayer3D::DOPPLER_TRACKING_IDLE_STEP;
	const AudioStreamPlayer3D::DopplerTracking NODE_PHYSICS = AudioStreamPlayer3D::DOPPLER_TRACKING_PHYSICS_STEP;
	const Camera::DopplerTracking CAMERA_OFF = Camera::DOPPLER_TRACKING_DISABLED;
	const Camera::DopplerTracking CAMERA_IDLE = Camera::DOPPLER_TRACKING_IDLE_STEP;
	const Camera::DopplerTracking CAMERA_PHYSICS = Camera::DOPPLER_TRACKING_PHYSICS_STEP;
	struct Case {
		const char *name;
		AudioStreamPlayer3D::DopplerTracking node_tracking;
		float node_speed; // Toward the camera (+Z), units a second.
		Camera::DopplerTracking camera_tracking;
		float camera_speed; // Toward the node (-Z).
		float pitch;
	};
	const Case cases[] = {
		{ "node approaching", NODE_IDLE, 34.3f, CAMERA_OFF, 0, 343 / (343 - 34.3f) },
		{ "node receding", NODE_IDLE, -34.3f, CAMERA_OFF, 0, 343 / 377.3f },
		{ "node approaching, physics step", NODE_PHYSICS, 34.3f, CAMERA_OFF, 0, 343 / (343 - 34.3f) },
		{ "node approaching untracked", NODE_OFF, 34.3f, CAMERA_OFF, 0, 1 },
		{ "node still", NODE_IDLE, 0, CAMERA_OFF, 0, 1 },
		{ "camera approaching a still node", NODE_IDLE, 0, CAMERA_IDLE, 34.3f, 343 / (343 - 34.3f) },
		{ "camera approaching, physics step", NODE_IDLE, 0, CAMERA_PHYSICS, 34.3f, 343 / (343 - 34.3f) },
		{ "camera following the node", NODE_IDLE, -34.3f, CAMERA_IDLE, 34.3f, 1 },
		{ "both approaching", NODE_IDLE, 34.3f, CAMERA_IDLE, 34.3f, 343 / (343 - 68.6f) },
		{ "held at 8 above 300.125", NODE_IDLE, 320, CAMERA_OFF, 0, 8 },
		{ "faster than sound: 0.125", NODE_IDLE, 400, CAMERA_OFF, 0, 0.125f },
	};
	const Vector3 start(0, 0, -100);
	uint64_t ticks = 1000000;
	uint64_t physics_frames = 600;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		player->set_doppler_tracking(NODE_OFF);
		camera->set_doppler_tracking(CAMERA_OFF);
		player->set_translation(start);
		camera->set_translation(Vector3());
		tree->flush_transform_notifications();
		EngineFrameStepper::set_frame_ticks(engine, ticks);
		EngineFrameStepper::set_physics_frames(engine, physics_frames);
		player->set_doppler_tracking(c.node_tracking);
		camera->set_doppler_tracking(c.camera_tracking);

		ticks += 100000;
		physics_frames += 6;
		EngineFrameStepper::set_frame_ticks(engine, ticks);
		EngineFrameStepper::set_physics_frames(engine, physics_frames);
		player->set_translation(start + Vector3(0, 0, c.node_speed / 10));
		camera->set_translation(Vector3(0, 0, -c.camera_speed / 10));

		player->play();
		physics();
		ASSERT_EQ(player->get_output_count(), 1);
		EXPECT_NEAR(player->get_output(0).pitch_scale, c.pitch, c.pitch * 1e-4f);
		step();
		EXPECT_NEAR(player->get_playback_position(), c.pitch * 1024 / 44100.0f, 1e-3f);
		ticks += 1000000;
		physics_frames += 600;
	}
	player->set_doppler_tracking(NODE_OFF);
	camera->set_doppler_tracking(CAMERA_OFF);
}

// The mix reads the outputs on its own thread while the main thread plays
// the sound again and computes new ones in the next step.
TEST_F(AudioStreamPlayer3DTest, StepsHandTheirOutputsToAMixRunningMeanwhile) {
	player->play();
	physics();
	driver.locking = true;
	std::atomic<bool> done{ false };
	std::atomic<int> blocks{ 0 };
	std::thread mix_thread([&]() {
		std::vector<int32_t> out(1024 * 2);
		while (!done) {
			driver.lock();
			driver.process(1024, out.data());
			driver.unlock();
			blocks++;
		}
	});
	// Until the mix has run a while meanwhile, both places each round.
	while (blocks < 1) {
		std::this_thread::yield();
	}
	const int blocks_before = blocks;
	const Vector3 places[] = { Vector3(0, 0, -2), Vector3(2, 0, 0) };
	for (int round = 0; round < 1000 || blocks < blocks_before + 20; round++) {
		for (const Vector3 &place : places) {
			player->set_translation(place);
			player->play();
			physics();
		}
	}
	done = true;
	WITHIN_DEADLINE(mix_thread.join());
	driver.locking = false;
	// The last step, to the right, is what the mix has.
	ASSERT_EQ(player->get_output_count(), 1);
	EXPECT_NEAR(player->get_output(0).volume[0].l, 0.0f, 1e-3);
	EXPECT_NEAR(player->get_output(0).volume[0].r, 0.5f, 1e-3);
}

} // namespace
