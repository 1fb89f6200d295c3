// 3D CPU particles from a random parameter set: every setter with floats of
// every class (NaN, infinities, huge, subnormal, hint ends), any amount,
// rate and shape number, empty and odd point, normal and colour arrays and
// curves of any values; then up to 60 frames and one buffer fill. The buffer
// must hold only finite transforms and custom data, and a run stays bounded
// (the steps per frame are capped).
#include "fuzz_target.h"
#include "fuzz_visual_server.h"
#include "scene_types.h"

#include "core/message_queue.h"
#include "scene/3d/cpu_particles.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr int CPU_PARTICLES_FUZZ_MAX_OPERATIONS = 48;
constexpr int CPU_PARTICLES_FUZZ_FRAMES = 60;
// Particle steps a run may take in its frames.
constexpr int64_t CPU_PARTICLES_FUZZ_STEP_BUDGET = 200000;

struct ParticlesReader {
	const uint8_t *data;
	size_t size;

	bool empty() const { return size == 0; }
	uint8_t byte() {
		if (!size) {
			return 0;
		}
		size--;
		return *data++;
	}
	float real() {
		static const float values[] = { 0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 2.5f, 0.01f, 600.0f, 1000.0f, 1e6f, 1e30f, -1e30f,
			std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(), INFINITY, -INFINITY, NAN, 45.0f, 180.0f, -720.0f };
		return values[byte() % 20];
	}
	Vector3 vector() {
		const float x = real();
		const float y = real();
		return Vector3(x, y, real());
	}
	int count() { return byte() % 6; }
};

Ref<Curve> make_curve(ParticlesReader &r_in) {
	Ref<Curve> c;
	c.instance();
	const int n = r_in.count();
	for (int i = 0; i < n; i++) {
		const float x = r_in.real();
		c->add_point(Vector2(x, r_in.real()));
	}
	if (r_in.byte() & 1) {
		c->set_max_value(r_in.real());
	}
	return c;
}

} // namespace

TANDU_FUZZ_TARGET(cpu_particles_3d) {
	tandu_fuzz::ensure_scene_types();
	ParticlesReader in = { data, size };
	tandu_fuzz::visual_server();
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	CPUParticles *p = memnew(CPUParticles);
	tree->get_root()->add_child(p);

	for (int op = 0; op < CPU_PARTICLES_FUZZ_MAX_OPERATIONS && !in.empty(); op++) {
		switch (in.byte() % 16) {
			case 0: {
				// The refused ends and small sets: the replay runs a thousand
				// inputs, so the large amounts live in the benchmarks.
				static const int64_t amounts[] = { -1, 0, 1, 7, 64, 1000001, int64_t(1) << 31, int64_t(1) << 40 };
				p->set_amount(amounts[in.byte() % 8]);
			} break;
			case 1:
				p->set_lifetime(in.real());
				p->set_pre_process_time(in.real());
				break;
			case 2:
				p->set_param(CPUParticles::Parameter(in.byte() % 13), in.real());
				break;
			case 3:
				p->set_param_randomness(CPUParticles::Parameter(in.byte() % 12), in.real());
				break;
			case 4:
				p->set_param_curve(CPUParticles::Parameter(in.byte() % 12), make_curve(in));
				break;
			case 5:
				p->set_speed_scale(in.real());
				p->set_explosiveness_ratio(in.real());
				p->set_randomness_ratio(in.real());
				break;
			case 6: {
				static const int rates[] = { 0, 1, 20, 60, 1000, 1001, 1000000000, -5 };
				p->set_fixed_fps(rates[in.byte() % 8]);
				p->set_fractional_delta(in.byte() & 1);
			} break;
			case 7:
				p->set_emission_shape(CPUParticles::EmissionShape(int(in.byte() % 7) - 1));
				p->set_emission_sphere_radius(in.real());
				p->set_emission_box_extents(in.vector());
				break;
			case 8: {
				PoolVector<Vector3> points;
				const int n = in.count();
				for (int i = 0; i < n; i++) {
					points.push_back(in.vector());
				}
				p->set_emission_points(points);
				if (in.byte() & 1) {
					// Normals of the same or another length.
					if (in.byte() & 1) {
						points.push_back(in.vector());
					}
					p->set_emission_normals(points);
				}
			} break;
			case 9: {
				PoolVector<Color> colors;
				const int n = in.count();
				for (int i = 0; i < n; i++) {
					colors.push_back(Color(in.real(), in.real(), in.real(), in.real()));
				}
				p->set_emission_colors(colors);
			} break;
			case 10:
				p->set_gravity(in.vector());
				p->set_spread(in.real());
				p->set_flatness(in.real());
				break;
			case 11:
				p->set_particle_flag(CPUParticles::Flags(in.byte() % 4), in.byte() & 1);
				p->set_draw_order(CPUParticles::DrawOrder(in.byte() % 4));
				p->set_use_local_coordinates(in.byte() & 1);
				break;
			case 12:
				p->set_emitting(in.byte() & 1);
				p->set_one_shot(in.byte() & 1);
				break;
			case 13: {
				Ref<Gradient> ramp;
				if (in.byte() & 1) {
					ramp.instance();
					ramp->add_point(in.real(), Color(in.real(), in.real(), in.real()));
				}
				p->set_color_ramp(ramp);
				p->set_color(Color(in.real(), in.real(), in.real(), in.real()));
			} break;
			case 14:
				p->set_transform(Transform(Basis(in.vector(), in.real()), in.vector()));
				break;
			default:
				p->restart();
				break;
		}
	}

	const int64_t amount = MAX(1, p->get_amount());
	// Pre-processing and fixed rates multiply the steps of a frame: a large
	// set runs one plain step per frame, so its run stays within the budget.
	if (amount > 64) {
		p->set_pre_process_time(0);
		p->set_fixed_fps(0);
	}
	const int frames = int(MIN(int64_t(CPU_PARTICLES_FUZZ_FRAMES), MAX(int64_t(1), CPU_PARTICLES_FUZZ_STEP_BUDGET / amount)));
	for (int f = 0; f < frames; f++) {
		tree->idle(1.0f / 60.0f);
	}
	p->fill_buffer();
	const PoolVector<float> buffer = p->get_particle_data();
	PoolVector<float>::Read r = buffer.read();
	for (int i = 0; i < buffer.size(); i++) {
		// Float 12 is four colour bytes, not a number.
		if (i % CPUParticles::INSTANCE_FLOATS != 12 && !std::isfinite(r[i])) {
			abort();
		}
	}

	MessageQueue::get_singleton()->flush();
	tree->finish();
	memdelete(tree);
	MessageQueue::get_singleton()->flush();
	return 0;
}
