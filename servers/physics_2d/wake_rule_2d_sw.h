#pragma once

// The software 2D server's wake rule, in one place. Waking restarts a body's
// still time, so a setter that woke on every call kept bodies awake for good
// when a game applied its settings again at each frame (a manager script, an
// animation track holding a key). Every setter whose value may change what
// holds, pushes or pulls a body makes its change through change(): a value
// equal to the one held changes nothing and wakes nothing; another wakes what
// the change concerns before it (while the pairs it may end still name the
// bodies) and after it (the pairs it made, the object in its new state).
// Collision objects (CollisionObject2DSW::_change), a body's own motion and
// the joints use it.
class WakeRule2DSW {
public:
	template <class T, class F, class W>
	static bool change(const T &p_held, const T &p_value, F p_apply, W p_wake) {
		if (p_held == p_value) {
			return false;
		}
		p_wake();
		p_apply();
		p_wake();
		return true;
	}
};
