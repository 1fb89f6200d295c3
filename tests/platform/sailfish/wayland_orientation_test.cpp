// The screen orientation against a small compositor run in this process: it
// offers wl_compositor, one wl_output and the surface extension, and records
// every content orientation that the context sends.

#include "sailfish_test_env.h"

#include "platform/sailfish/context_gl_sdl.h"
#include "platform/sailfish/qt_surface_extension.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>
#include <wayland-client.h>
#include <wayland-server.h>

#include <atomic>
#include <mutex>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace {

// A Wayland server on its own thread. Once the thread runs, libwayland's server objects are
// touched there only, until the destructor has joined it; the test's thread reaches in through the
// fields under lock.
class TestCompositor {
	wl_display *display = nullptr;
	wl_event_loop *loop = nullptr;
	std::thread thread;
	std::atomic<bool> stop{ false };

	// Guards the three fields below, which the server thread shares with the test's thread. It
	// isn't recursive, so no handler that takes it may be called while it is held.
	std::mutex lock;
	std::vector<int> orientations;
	std::vector<wl_resource *> outputs;
	// The transform waiting to be sent, or -1 for none. It is a single slot: a second turn_output
	// before the loop takes the first replaces it.
	int pending_transform = -1;

	static void surface_destroy(wl_client *p_client, wl_resource *p_resource) {
		wl_resource_destroy(p_resource);
	}

	static void create_surface(wl_client *p_client, wl_resource *p_resource, uint32_t p_id) {
		// libwayland picks the handler by the request's position in the protocol, so members stay
		// in protocol order. It keeps the pointer and doesn't copy the table, hence static. Only
		// destroy, the first request, is here, so clients of this compositor may send a surface
		// nothing else.
		static const struct {
			void (*destroy)(wl_client *, wl_resource *);
		} surface_implementation = { surface_destroy };
		wl_resource *surface = wl_resource_create(p_client, &wl_surface_interface, 1, p_id);
		wl_resource_set_implementation(surface, &surface_implementation, nullptr, nullptr);
	}

	static void create_region(wl_client *p_client, wl_resource *p_resource, uint32_t p_id) {
	}

	static void bind_compositor(wl_client *p_client, void *p_data, uint32_t p_version, uint32_t p_id) {
		static const struct {
			void (*create_surface)(wl_client *, wl_resource *, uint32_t);
			void (*create_region)(wl_client *, wl_resource *, uint32_t);
		} implementation = { create_surface, create_region };
		wl_resource *resource = wl_resource_create(p_client, &wl_compositor_interface, 1, p_id);
		wl_resource_set_implementation(resource, &implementation, p_data, nullptr);
	}

	static void output_release(wl_client *p_client, wl_resource *p_resource) {
		wl_resource_destroy(p_resource);
	}

	// Runs however the resource goes, on a request or with its client, so that run() never posts
	// to an output that no longer exists.
	static void output_destroyed(wl_resource *p_resource) {
		TestCompositor *self = (TestCompositor *)wl_resource_get_user_data(p_resource);
		std::lock_guard<std::mutex> guard(self->lock);
		for (size_t i = 0; i < self->outputs.size(); i++) {
			if (self->outputs[i] == p_resource) {
				self->outputs.erase(self->outputs.begin() + i);
				break;
			}
		}
	}

	static void send_geometry(wl_resource *p_output, int p_transform) {
		wl_resource_post_event(p_output, WL_OUTPUT_GEOMETRY, 0, 0, 60, 110, 0, "Jolla", "Test", p_transform);
		// The done event exists from version 2 of wl_output; it tells the client that the group of
		// changes is complete.
		if (wl_resource_get_version(p_output) >= 2) {
			wl_resource_post_event(p_output, WL_OUTPUT_DONE);
		}
	}

	static void bind_output(wl_client *p_client, void *p_data, uint32_t p_version, uint32_t p_id) {
		static const struct {
			void (*release)(wl_client *, wl_resource *);
		} implementation = { output_release };
		TestCompositor *self = (TestCompositor *)p_data;
		wl_resource *resource = wl_resource_create(p_client, &wl_output_interface, (int)p_version, p_id);
		wl_resource_set_implementation(resource, &implementation, self, output_destroyed);
		{
			std::lock_guard<std::mutex> guard(self->lock);
			self->outputs.push_back(resource);
		}
		// A newly bound output starts at transform 0, whatever turn_output sent to the others
		// before.
		send_geometry(resource, 0);
	}

	static void update_generic_property(wl_client *, wl_resource *, const char *, wl_array *) {}
	// Requests are handled in the order sent, so orientations holds each value in that order,
	// repeats included.
	static void set_content_orientation(wl_client *p_client, wl_resource *p_resource, int32_t p_orientation) {
		TestCompositor *self = (TestCompositor *)wl_resource_get_user_data(p_resource);
		std::lock_guard<std::mutex> guard(self->lock);
		self->orientations.push_back(p_orientation);
	}
	static void set_window_flags(wl_client *, wl_resource *, int32_t) {}
	static void raise(wl_client *, wl_resource *) {}
	static void lower(wl_client *, wl_resource *) {}

	static void get_extended_surface(wl_client *p_client, wl_resource *p_resource, uint32_t p_id, wl_resource *p_surface) {
		static const struct {
			void (*update_generic_property)(wl_client *, wl_resource *, const char *, wl_array *);
			void (*set_content_orientation)(wl_client *, wl_resource *, int32_t);
			void (*set_window_flags)(wl_client *, wl_resource *, int32_t);
			void (*raise)(wl_client *, wl_resource *);
			void (*lower)(wl_client *, wl_resource *);
		} implementation = { update_generic_property, set_content_orientation, set_window_flags, raise, lower };
		wl_resource *resource = wl_resource_create(p_client, &qt_extended_surface_interface, 1, p_id);
		// The user data is the TestCompositor given to wl_global_create; it is handed on from the
		// extension so that set_content_orientation can find it.
		wl_resource_set_implementation(resource, &implementation, wl_resource_get_user_data(p_resource), nullptr);
	}

	static void bind_extension(wl_client *p_client, void *p_data, uint32_t p_version, uint32_t p_id) {
		static const struct {
			void (*get_extended_surface)(wl_client *, wl_resource *, uint32_t, wl_resource *);
		} implementation = { get_extended_surface };
		wl_resource *resource = wl_resource_create(p_client, &qt_surface_extension_interface, 1, p_id);
		wl_resource_set_implementation(resource, &implementation, p_data, nullptr);
	}

	void run() {
		while (!stop) {
			// Waits at most 5 ms for requests, so that stop and a pending transform, neither of
			// which wakes the loop, are noticed soon.
			wl_event_loop_dispatch(loop, 5);
			int transform = -1;
			{
				std::lock_guard<std::mutex> guard(lock);
				transform = pending_transform;
				// Cleared under the same lock as it is read, so each transform goes out once and a
				// later one isn't lost.
				pending_transform = -1;
				if (transform >= 0) {
					for (wl_resource *output : outputs) {
						send_geometry(output, transform);
					}
				}
			}
			// Posted events sit in a buffer until flushed; without this the client's roundtrips
			// would wait for replies still held here.
			wl_display_flush_clients(display);
		}
	}

public:
	// The client's end of the connection.
	int client_fd = -1;

	TestCompositor() {
		display = wl_display_create();
		loop = wl_display_get_event_loop(display);
		wl_global_create(display, &wl_compositor_interface, 1, this, bind_compositor);
		wl_global_create(display, &wl_output_interface, 2, this, bind_output);
		wl_global_create(display, &qt_surface_extension_interface, 1, this, bind_extension);
		int fds[2];
		if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0) {
			// The new client takes over fds[0]; the other end is left to whoever connects with
			// client_fd.
			wl_client_create(display, fds[0]);
			client_fd = fds[1];
		}
		// Last, so that the display and its globals are complete before the thread starts
		// dispatching.
		thread = std::thread(&TestCompositor::run, this);
	}

	~TestCompositor() {
		stop = true;
		// The join comes before the teardown because destroying the clients calls
		// output_destroyed, from this thread, on the same display and list.
		WITHIN_DEADLINE(thread.join());
		wl_display_destroy_clients(display);
		wl_display_destroy(display);
	}

	// Sends a geometry event with the transform on every bound output.
	void turn_output(int p_transform) {
		std::lock_guard<std::mutex> guard(lock);
		pending_transform = p_transform;
	}

	// Empties the record as it returns it, so each call sees only what arrived since the last.
	// Pump the client first, or requests may still be under way.
	std::vector<int> take_orientations() {
		std::lock_guard<std::mutex> guard(lock);
		std::vector<int> taken;
		taken.swap(orientations);
		return taken;
	}
};

// A client connection with a surface, standing in for SDL's window.
struct TestClient {
	wl_display *display = nullptr;
	wl_compositor *compositor = nullptr;
	wl_surface *surface = nullptr;

	static void global(void *p_data, wl_registry *p_registry, uint32_t p_name, const char *p_interface, uint32_t p_version) {
		TestClient *self = (TestClient *)p_data;
		if (strcmp(p_interface, wl_compositor_interface.name) == 0) {
			self->compositor = (wl_compositor *)wl_registry_bind(p_registry, p_name, &wl_compositor_interface, 1);
		}
	}
	static void global_remove(void *, wl_registry *, uint32_t) {}

	explicit TestClient(int p_fd) {
		display = wl_display_connect_to_fd(p_fd);
		if (!display) {
			return;
		}
		static const wl_registry_listener listener = { global, global_remove };
		wl_registry *registry = wl_display_get_registry(display);
		wl_registry_add_listener(registry, &listener, this);
		// The registry announces its globals before it answers the sync, so compositor is set on
		// return if it was offered.
		wl_display_roundtrip(display);
		wl_registry_destroy(registry);
		if (compositor) {
			surface = wl_compositor_create_surface(compositor);
		}
	}

	// What SDL's event pump does for the objects on its queue.
	void pump() {
		// One roundtrip isn't enough after turn_output: the geometry may be posted just after the
		// first reply. The second then dispatches it, and the third returns only after the
		// compositor has handled a request sent in answer.
		for (int i = 0; i < 3; i++) {
			wl_display_roundtrip(display);
		}
	}

	~TestClient() {
		if (surface) {
			wl_surface_destroy(surface);
		}
		if (compositor) {
			wl_compositor_destroy(compositor);
		}
		if (display) {
			wl_display_disconnect(display);
		}
	}
};

// The compositor is a member, so it outlives TearDown and still serves the client while that
// disconnects.
class WaylandOrientationTest : public ::testing::Test {
protected:
	TestCompositor compositor;
	TestClient *client = nullptr;
	ContextGL_SDL *context = nullptr;

	void SetUp() override {
		ASSERT_GE(compositor.client_fd, 0);
		client = new TestClient(compositor.client_fd);
		ASSERT_NE(client->display, nullptr);
		ASSERT_NE(client->surface, nullptr);
		// Another context may already be the singleton; this one only talks
		// to the compositor.
		sailfish_test::ReportRecorder reports;
		context = memnew(ContextGL_SDL(nullptr, OS::VideoMode(), false));
		context->attach_wayland(client->display, client->surface);
		client->pump();
	}
	void TearDown() override {
		// TearDown also runs when an assertion stops SetUp early, so either pointer may be null.
		// The context goes first, as it was attached to the client's display and surface.
		if (context) {
			memdelete(context);
		}
		delete client;
	}
};

TEST_F(WaylandOrientationTest, PortraitIsSentWhenTheExtendedSurfaceIsMade) {
	EXPECT_EQ(compositor.take_orientations(), std::vector<int>{ 1 });
}

TEST_F(WaylandOrientationTest, FixedOrientationsAreSentAtOnceAndNotFollowed) {
	compositor.take_orientations();
	context->set_screen_orientation(OS::SCREEN_ORIENTATION_REVERSE_PORTRAIT);
	client->pump();
	EXPECT_EQ(compositor.take_orientations(), std::vector<int>{ 4 });
	// Transform 1 makes a sensor orientation send 2, as the next test shows; a fixed one must send
	// nothing.
	compositor.turn_output(1);
	client->pump();
	EXPECT_EQ(compositor.take_orientations(), std::vector<int>{});

	context->set_screen_orientation(OS::SCREEN_ORIENTATION_LANDSCAPE);
	context->set_screen_orientation(OS::SCREEN_ORIENTATION_REVERSE_LANDSCAPE);
	client->pump();
	// Both calls came before the pump, and both values arrive in order: the first isn't dropped
	// for the second. The parentheses keep the macro from splitting its argument at the comma.
	EXPECT_EQ(compositor.take_orientations(), (std::vector<int>{ 2, 8 }));
}

TEST_F(WaylandOrientationTest, SensorOrientationsFollowTheOutput) {
	compositor.take_orientations();
	context->set_screen_orientation(OS::SCREEN_ORIENTATION_SENSOR);
	client->pump();
	// Portrait was already sent in SetUp and the output is still at transform 0, so nothing new is
	// due.
	EXPECT_EQ(compositor.take_orientations(), std::vector<int>{});
	compositor.turn_output(1);
	client->pump();
	EXPECT_EQ(compositor.take_orientations(), std::vector<int>{ 2 });
	// A flipped transform isn't followed: the content stays at 2.
	compositor.turn_output(6);
	client->pump();
	EXPECT_EQ(compositor.take_orientations(), std::vector<int>{});

	context->set_screen_orientation(OS::SCREEN_ORIENTATION_SENSOR_LANDSCAPE);
	compositor.turn_output(0);
	client->pump();
	// Landscape, 2, still stands from the turn above, and an output back at 0 would mean portrait,
	// which this mode doesn't allow. Transform 3 below is the other landscape, 8.
	EXPECT_EQ(compositor.take_orientations(), std::vector<int>{});
	compositor.turn_output(3);
	client->pump();
	EXPECT_EQ(compositor.take_orientations(), std::vector<int>{ 8 });
}

} // namespace
