// What a resource keeps of the objects that hold it, changed from several
// threads at once, as a thread's nodes and the main thread's take and let
// go of one shared texture, mesh or shape: connections to its signal,
// change receptors and owners, with the listings read and the signal
// emitted meanwhile. Each row runs beside the test's own thread and on
// eight threads; every change must land and leave the resource as it was.

#include "core/object.h"

#include "core/class_db.h"
#include "core/message_queue.h"
#include "core/resource.h"

#include "object_model_env.h"
#include "support/test_os.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace tandu_test;

// A holder of the resource; its hits may come from any thread.
class SharingHolder : public Object {
	TDCLASS(SharingHolder, Object);

public:
	static std::atomic<int64_t> hits;
	void on_changed() { hits++; }

protected:
	static void _bind_methods() { ClassDB::bind_method("on_changed", &SharingHolder::on_changed); }
};

std::atomic<int64_t> SharingHolder::hits{ 0 };

// One way an object takes hold of the shared resource and lets go of it.
struct HoldingKind {
	const char *name;
	std::function<void(Resource *, SharingHolder *)> take;
	std::function<void(Resource *, SharingHolder *)> let_go;
	// Whether the resource still keeps anything of p_holder.
	std::function<bool(Resource *, SharingHolder *)> kept;
	// Freed by its thread as soon as it let go (or while it holds); else
	// kept until every thread is done, since an emission may call a holder
	// on another thread, which must then be alive.
	bool freed_at_once = false;
};

const std::vector<HoldingKind> &holding_kinds() {
	static const std::vector<HoldingKind> kinds = {
		{ "a connection to its signal",
				[](Resource *r, SharingHolder *h) { r->connect("changed", h, "on_changed"); },
				[](Resource *r, SharingHolder *h) { r->disconnect("changed", h, "on_changed"); },
				[](Resource *r, SharingHolder *h) { return r->is_connected("changed", h, "on_changed"); } },
		{ "a connection let go of by a holder freed at once",
				[](Resource *r, SharingHolder *h) { r->connect("changed", h, "on_changed"); },
				[](Resource *r, SharingHolder *h) { r->disconnect("changed", h, "on_changed"); },
				[](Resource *r, SharingHolder *h) { return r->is_connected("changed", h, "on_changed"); }, true },
		{ "a change receptor",
				[](Resource *r, SharingHolder *h) { r->add_change_receptor(h); },
				[](Resource *r, SharingHolder *h) { r->remove_change_receptor(h); },
				[](Resource *, SharingHolder *) { return false; } },
		{ "an owner",
				[](Resource *r, SharingHolder *h) { r->register_owner(h); },
				[](Resource *r, SharingHolder *h) { r->unregister_owner(h); },
				[](Resource *, SharingHolder *) { return false; } },
		// The holder goes while it holds: its destruction lets go.
		{ "a connection its holder's destruction drops",
				[](Resource *r, SharingHolder *h) { r->connect("changed", h, "on_changed"); },
				nullptr,
				[](Resource *, SharingHolder *) { return false; }, true },
	};
	return kinds;
}

struct Sharing {
	const char *name;
	int threads;
};

const Sharing SHARINGS[] = {
	{ "beside the main thread", 1 },
	{ "by 8 threads", 8 },
};

// Rounds of take and let go on each thread.
const int SHARING_ROUNDS = 2000;

// An object whose signal its own thread emits while others connect to it:
// a server drawing on a thread of its own, its frame signals.
class OwnThreadEmitter : public Object {
	TDCLASS(OwnThreadEmitter, Object);

public:
	OwnThreadEmitter() { _let_signals_cross_threads(); }

protected:
	static void _bind_methods() { ADD_SIGNAL(MethodInfo("frame")); }
};

void register_sharing_classes() {
	setup_object_model();
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<SharingHolder>();
		ClassDB::register_class<OwnThreadEmitter>();
		registered = true;
	}
}

TEST(ObjectSharedStateTest, ThreadsTakeAndLetGoOfOneResourceWhileItIsReadAndEmits) {
	register_sharing_classes();
	for (const HoldingKind &kind : holding_kinds()) {
		for (const Sharing &sharing : SHARINGS) {
			SCOPED_TRACE(std::string(kind.name) + ", " + sharing.name);
			Ref<Resource> shared;
			shared.instance();
			ReportCapture capture;
			std::atomic<int> running{ sharing.threads };
			std::atomic<int> failures{ 0 };
			std::vector<std::thread> threads;
			std::vector<std::vector<SharingHolder *>> kept_holders(sharing.threads);
			for (int t = 0; t < sharing.threads; t++) {
				threads.emplace_back([&, t]() {
					for (int i = 0; i < SHARING_ROUNDS; i++) {
						SharingHolder *holder = memnew(SharingHolder);
						kind.take(shared.ptr(), holder);
						if (kind.let_go) {
							kind.let_go(shared.ptr(), holder);
							failures += kind.kept(shared.ptr(), holder) ? 1 : 0;
						}
						if (kind.freed_at_once) {
							memdelete(holder);
						} else {
							kept_holders[t].push_back(holder);
						}
					}
					running--;
				});
			}
			// The main thread's own holders, taken and let go of meanwhile,
			// with the resource read and, where no holder goes while it may
			// be called, emitting.
			int main_rounds = 0;
			while (running.load() > 0 || main_rounds < 10) {
				SharingHolder *holder = memnew(SharingHolder);
				kind.take(shared.ptr(), holder);
				if (!kind.freed_at_once) {
					shared->emit_changed();
				}
				List<Object::Connection> connections;
				shared->get_signal_connection_list("changed", &connections);
				failures += connections.size() > SHARING_ROUNDS * sharing.threads + 1 ? 1 : 0;
				if (kind.let_go) {
					kind.let_go(shared.ptr(), holder);
				}
				memdelete(holder);
				main_rounds++;
			}
			for (std::thread &t : threads) {
				WITHIN_DEADLINE(t.join());
			}
			for (const std::vector<SharingHolder *> &holders : kept_holders) {
				for (SharingHolder *holder : holders) {
					memdelete(holder);
				}
			}
			EXPECT_EQ(failures.load(), 0);
			List<Object::Connection> left;
			shared->get_signal_connection_list("changed", &left);
			EXPECT_EQ(left.size(), 0);
			EXPECT_TRUE(capture.reports.empty()) << (capture.reports.empty() ? "" : capture.reports[0].message);
		}
	}
}

// Rounds of connect and wait on each connecting thread.
const int ONE_SHOT_ROUNDS = 300;

// Each thread connects a one-shot holder and waits until the emitting
// thread has called it and let it go, as a game arms a frame handler: every
// one-shot is called once and goes, and nothing is left or reported.
TEST(ObjectSharedStateTest, OneShotsConnectWhileTheirSourceEmitsOnItsOwnThread) {
	register_sharing_classes();
	for (const Sharing &sharing : SHARINGS) {
		SCOPED_TRACE(sharing.name);
		OwnThreadEmitter *emitter = memnew(OwnThreadEmitter);
		ReportCapture capture;
		SharingHolder::hits = 0;
		std::atomic<bool> done{ false };
		std::thread emitting([&]() {
			while (!done.load()) {
				emitter->emit_signal("frame");
			}
		});
		std::atomic<int> stuck{ 0 };
		std::vector<std::thread> threads;
		std::vector<std::vector<SharingHolder *>> holders(sharing.threads);
		for (int t = 0; t < sharing.threads; t++) {
			threads.emplace_back([&, t]() {
				for (int i = 0; i < ONE_SHOT_ROUNDS; i++) {
					// Kept until the end: the emission may still be calling it.
					SharingHolder *holder = memnew(SharingHolder);
					holders[t].push_back(holder);
					if (emitter->connect("frame", holder, "on_changed", Vector<Variant>(), Object::CONNECT_ONESHOT) != OK) {
						stuck++;
						continue;
					}
					const auto called_and_gone = [&]() {
						while (emitter->is_connected("frame", holder, "on_changed")) {
							std::this_thread::yield();
						}
						return true;
					};
					WITHIN_DEADLINE(called_and_gone());
				}
			});
		}
		for (std::thread &t : threads) {
			WITHIN_DEADLINE(t.join());
		}
		done = true;
		WITHIN_DEADLINE(emitting.join());
		EXPECT_EQ(stuck.load(), 0);
		EXPECT_EQ(SharingHolder::hits.load(), int64_t(ONE_SHOT_ROUNDS) * sharing.threads);
		List<Object::Connection> left;
		emitter->get_signal_connection_list("frame", &left);
		EXPECT_EQ(left.size(), 0);
		EXPECT_TRUE(capture.reports.empty()) << (capture.reports.empty() ? "" : capture.reports[0].message);
		memdelete(emitter);
		for (const std::vector<SharingHolder *> &kept : holders) {
			for (SharingHolder *holder : kept) {
				memdelete(holder);
			}
		}
	}
}

} // namespace
