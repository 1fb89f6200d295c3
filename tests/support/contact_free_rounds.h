#pragma once

// The rounds of the contact tests whose handlers free the emitter, the
// other body or their parent, in 2D or 3D alike: only the bodies and their
// shapes differ between the two, and the caller's scene makes them.

#include "core/object_db.h"
#include "scene/main/node.h"
#include "support/contact_free_hook.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace tandu_test {

// The bodies of one test's rounds.
struct ContactFreeScene {
	enum Emitter {
		AREA_WITH_BODY,
		AREA_WITH_AREA,
		RIGID_ON_FLOOR,
	};

	// A rigid body falling onto a floor far off, made for each case.
	std::function<Node *()> make_witness;
	// Whether the witness stands where it comes to rest.
	std::function<void(Node *p_witness)> expect_witness_at_rest;
	// A round's parent, under the root.
	std::function<Node *()> make_parent;
	// Under p_parent: the emitter of p_emitter's kind and the other it meets
	// (a floor for a rigid body falling onto it, else a body or an area
	// inside the area).
	std::function<void(Emitter p_emitter, Node *p_parent, Node *&r_emitter, Node *&r_other)> make_pair;
	// Moves the other out of the emitter's reach.
	std::function<void(Node *p_other)> send_away;
	std::function<void()> step;
};

// Runs the rounds for every emitter, signal and victim.
inline void run_contact_free_rounds(const ContactFreeScene &p_scene) {
	ContactFreeHook::register_once();
	enum Victim { EMITTER, OTHER, PARENT };
	const char *const EMITTER_NAMES[] = { "area with a body", "area with an area", "rigid body on a floor" };
	const char *const VICTIM_NAMES[] = { "emitter", "other", "parent" };
	const char *const KINDS[] = { "entered", "shape_entered", "exited", "shape_exited" };
	const int ROUNDS = 5;
	// The other leaves at this step of a round; the round ends at the last.
	const int LEAVE_AT = 4;
	const int ROUND_STEPS = 9;

	for (int e = 0; e < 3; e++) {
		for (const char *kind : KINDS) {
			for (int v = 0; v < 3; v++) {
				const std::string signal = std::string(e == ContactFreeScene::AREA_WITH_AREA ? "area_" : "body_") + kind;
				SCOPED_TRACE(std::string(EMITTER_NAMES[e]) + ", " + signal + ", frees the " + VICTIM_NAMES[v]);
				Node *witness = p_scene.make_witness();
				ContactFreeHook *hook = memnew(ContactFreeHook);
				ReportCapture capture;
				for (int round = 0; round < ROUNDS; round++) {
					Node *parent = p_scene.make_parent();
					Node *emitter = nullptr;
					Node *other = nullptr;
					p_scene.make_pair(ContactFreeScene::Emitter(e), parent, emitter, other);
					Node *victims[] = { emitter, other, parent };
					hook->victim = victims[v];
					hook->victim_holds_emitter = v != OTHER;
					hook->emitter_gone = false;
					emitter->connect(signal.c_str(), hook, strstr(kind, "shape") ? "on_shape" : "on_object");
					const ObjectID parent_id = parent->get_instance_id();
					const ObjectID other_id = other->get_instance_id();
					for (int i = 0; i < ROUND_STEPS; i++) {
						p_scene.step();
						if (i == LEAVE_AT && ObjectDB::get_instance(other_id)) {
							p_scene.send_away(other);
						}
					}
					if (ObjectDB::get_instance(parent_id)) {
						memdelete(parent);
					}
				}
				EXPECT_EQ(capture.messages(), std::vector<std::string>());
				EXPECT_EQ(hook->frees, ROUNDS);
				EXPECT_EQ(hook->freed_at_once, ROUNDS);
				EXPECT_EQ(hook->heard_after_free, 0);
				p_scene.expect_witness_at_rest(witness);
				memdelete(witness);
				memdelete(hook);
			}
		}
	}
}

} // namespace tandu_test
