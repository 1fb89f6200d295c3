#pragma once

#include "core/error_macros.h"
#include "core/math/basis.h"
#include "core/math/vector3.h"

// One constraint row: the direction along or about which a joint removes
// relative motion, its angular parts in each body's principal-inertia frame,
// and its effective-mass denominator m_Adiag, by which the solvers divide.
// A row neither body can move along has m_Adiag <= 0: it is reported, and
// the joints skip it instead of dividing (is_usable()).
class JacobianEntrySW {
public:
	Vector3 m_axis;
	Vector3 m_jacA;
	Vector3 m_jacB;
	Vector3 m_minvJacA;
	Vector3 m_minvJacB;
	real_t m_Adiag = 0;

	JacobianEntrySW() {}

	// A linear row along p_axis at the anchors p_rel_a (from A's
	// centre of mass) and p_rel_b (from B's).
	JacobianEntrySW(const Basis &p_world_to_a, const Basis &p_world_to_b, const Vector3 &p_rel_a, const Vector3 &p_rel_b, const Vector3 &p_axis, const Vector3 &p_inv_inertia_a, real_t p_inv_mass_a, const Vector3 &p_inv_inertia_b, real_t p_inv_mass_b) :
			m_axis(p_axis) {
		m_jacA = p_world_to_a.xform(p_rel_a.cross(m_axis));
		m_jacB = p_world_to_b.xform(p_rel_b.cross(-m_axis));
		m_minvJacA = p_inv_inertia_a * m_jacA;
		m_minvJacB = p_inv_inertia_b * m_jacB;
		m_Adiag = p_inv_mass_a + m_minvJacA.dot(m_jacA) + p_inv_mass_b + m_minvJacB.dot(m_jacB);
		REPORT_IF(!(m_Adiag > real_t(0.0)));
	}

	// An angular row about p_axis.
	JacobianEntrySW(const Vector3 &p_axis, const Basis &p_world_to_a, const Basis &p_world_to_b, const Vector3 &p_inv_inertia_a, const Vector3 &p_inv_inertia_b) :
			m_axis(Vector3()) {
		m_jacA = p_world_to_a.xform(p_axis);
		m_jacB = p_world_to_b.xform(-p_axis);
		m_minvJacA = p_inv_inertia_a * m_jacA;
		m_minvJacB = p_inv_inertia_b * m_jacB;
		m_Adiag = m_minvJacA.dot(m_jacA) + m_minvJacB.dot(m_jacB);
		REPORT_IF(!(m_Adiag > real_t(0.0)));
	}

	real_t get_diagonal() const { return m_Adiag; }
	// Written so that NaN is not usable either.
	bool is_usable() const { return m_Adiag > real_t(0.0); }
};
