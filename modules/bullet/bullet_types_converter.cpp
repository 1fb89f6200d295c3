/*
 * Copies vectors, matrices and transforms between the engine's types and Bullet's, and strips
 * scale from Bullet transforms. The transform overloads delegate to the matrix and vector ones,
 * and the matrix ones go row by row, so the vector overloads alone settle how an element is
 * treated.
 */
#include "modules/bullet/bullet_types_converter.h"

#include "core/error_macros.h"

#include <cmath>

// setValue also clears Bullet's fourth element: set one by one it kept
// whatever the vector held (stack garbage for a fresh one), which Bullet's
// comparisons and vector-unit paths read.
void T_TO_B(const Vector3 &p_in, btVector3 &r_out) {
	r_out.setValue(p_in.x, p_in.y, p_in.z);
}

void T_TO_B(const Basis &p_in, btMatrix3x3 &r_out) {
	for (int r = 0; r < 3; r++) {
		T_TO_B(p_in.rows[r], r_out[r]);
	}
}

void T_TO_B(const Transform &p_in, btTransform &r_out) {
	T_TO_B(p_in.basis, r_out.getBasis());
	T_TO_B(p_in.origin, r_out.getOrigin());
}

void B_TO_T(const btVector3 &p_in, Vector3 &r_out) {
	r_out.x = p_in.x();
	r_out.y = p_in.y();
	r_out.z = p_in.z();
}

void B_TO_T(const btMatrix3x3 &p_in, Basis &r_out) {
	for (int r = 0; r < 3; r++) {
		B_TO_T(p_in[r], r_out.rows[r]);
	}
}

void B_TO_T(const btTransform &p_in, Transform &r_out) {
	B_TO_T(p_in.getBasis(), r_out.basis);
	B_TO_T(p_in.getOrigin(), r_out.origin);
}

// 4 gives 0.25, while 0 stays 0 instead of becoming infinity.
static inline real_t reciprocal(real_t p_value) {
	return p_value != 0 ? real_t(1) / p_value : p_value;
}

void INVERT_T_TO_B(const Vector3 &p_in, btVector3 &r_out) {
	r_out.setValue(reciprocal(p_in.x), reciprocal(p_in.y), reciprocal(p_in.z));
}

void INVERT_T_TO_B(const Basis &p_in, btMatrix3x3 &r_out) {
	for (int r = 0; r < 3; r++) {
		INVERT_T_TO_B(p_in.rows[r], r_out[r]);
	}
}

void INVERT_B_TO_T(const btVector3 &p_in, Vector3 &r_out) {
	r_out.x = reciprocal(p_in.x());
	r_out.y = reciprocal(p_in.y());
	r_out.z = reciprocal(p_in.z());
}

void INVERT_B_TO_T(const btMatrix3x3 &p_in, Basis &r_out) {
	for (int r = 0; r < 3; r++) {
		INVERT_B_TO_T(p_in[r], r_out.rows[r]);
	}
}

bool UNSCALE_BT_BASIS(btTransform &r_transform) {
	btMatrix3x3 &basis = r_transform.getBasis();
	btVector3 column[3];
	bool usable[3];
	int usable_count = 0;
	for (int j = 0; j < 3; j++) {
		column[j] = basis.getColumn(j);
		const btScalar length = column[j].length();
		// A NaN or infinite element makes the whole length non-finite, so one test covers the
		// column. The finite check is needed because infinity > 0 holds.
		usable[j] = std::isfinite(length) && length > 0;
		if (usable[j]) {
			column[j] /= length;
			usable_count++;
		}
	}
	// Taken before the repair below, so a rebuilt frame still returns false.
	bool sound = usable_count == 3;
	if (usable_count == 2) {
		// The missing axis completes a right-handed frame: x = y × z, y = z × x, z = x × y.
		for (int j = 0; j < 3; j++) {
			if (!usable[j]) {
				// Columns (2,0,0), (0,0,0), (0,0,3) arrive here as x = (1,0,0) and z = (0,0,1);
				// the missing y is z × x = (0,1,0).
				column[j] = column[(j + 1) % 3].cross(column[(j + 2) % 3]);
				const btScalar length = column[j].length();
				if (!(std::isfinite(length) && length > 0)) {
					usable_count = 0; // the other two are parallel
				} else {
					column[j] /= length;
				}
			}
		}
	}
	if (usable_count < 2) {
		column[0] = btVector3(1, 0, 0);
		column[1] = btVector3(0, 1, 0);
		column[2] = btVector3(0, 0, 1);
	}
	for (int r = 0; r < 3; r++) {
		// Row r gathers element r of each column. With the fourth lane at zero, a whole-vector
		// comparison depends on the real elements alone.
		basis[r] = btVector3(column[0][r], column[1][r], column[2][r]);
		basis[r][3] = 0;
	}
	if (!sound) {
		REPORT_ERROR("A transform with a zero or non-finite scale on an axis has no rotation on that axis; a complete frame stands in for it.");
	}
	return sound;
}
