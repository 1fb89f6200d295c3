#pragma once

#include <BulletDynamics/Dynamics/btRigidBody.h>

// A space's Bullet world (World: btDiscreteDynamicsWorld or the soft world)
// whose bodies leave in constant time. Bullet keeps the moving ones in an
// array and finds a leaving body there by a linear search from the front,
// static ones too (they are not in it): a level of N bodies freed in any
// order costs about N^2/2 comparisons (at 8,000, an eighth of what freeing
// their nodes costs). Here each body in the array keeps its place in its
// third user index, which nothing else uses, and leaves as Bullet's removal
// makes it leave: the last body takes its place. The array, and with it the
// order the bodies are integrated and solved in, is the one Bullet would
// keep. Only these overrides change the array, so a body whose index does
// not name its own place (a static one, one made static or dynamic while
// in the world after being added the other way) is not in it.
template <class World>
class TanduDynamicsWorld : public World {
public:
	using World::World;

	void addRigidBody(btRigidBody *p_body) override {
		const int before = this->m_nonStaticRigidBodies.size();
		World::addRigidBody(p_body);
		_note_added(p_body, before);
	}

	void addRigidBody(btRigidBody *p_body, int p_group, int p_mask) override {
		const int before = this->m_nonStaticRigidBodies.size();
		World::addRigidBody(p_body, p_group, p_mask);
		_note_added(p_body, before);
	}

	void removeRigidBody(btRigidBody *p_body) override {
		btAlignedObjectArray<btRigidBody *> &bodies = this->m_nonStaticRigidBodies;
		const int index = p_body->getUserIndex3();
		if (index >= 0 && index < bodies.size() && bodies[index] == p_body) {
			const int last = bodies.size() - 1;
			if (index != last) {
				bodies[index] = bodies[last];
				bodies[index]->setUserIndex3(index);
			}
			bodies.pop_back();
			p_body->setUserIndex3(-1);
		}
		// What Bullet's own removal does after the array.
		this->btCollisionWorld::removeCollisionObject(p_body);
	}

private:
	// A moving body with a shape is appended; a static one is not.
	void _note_added(btRigidBody *p_body, int p_size_before) {
		const btAlignedObjectArray<btRigidBody *> &bodies = this->m_nonStaticRigidBodies;
		if (bodies.size() == p_size_before + 1 && bodies[p_size_before] == p_body) {
			p_body->setUserIndex3(p_size_before);
		}
	}
};
