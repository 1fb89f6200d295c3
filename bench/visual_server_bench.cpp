// The rendering server's hot paths against references doing the same work:
// a setter queued to the render thread through the thread wrapper against a
// plain mutex-guarded ring drained by a second thread (the direct call is
// printed beside them for scale), a pooled creation against a direct one,
// and packing and unpacking 100,000 vertices against hand-written loops that
// write and read the same bytes.
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/message_queue.h"
#include "core/object_db.h"
#include "core/os/main_loop.h"
#include "core/project_settings.h"
#include "servers/visual/visual_server_wrap_mt.h"
#include "tests/support/recording_visual_server.h"

#include <semaphore.h>

#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The server behind the wrapper: the tests' server without its call log,
// the benchmarked setter doing a little work that cannot be optimised away.
class BenchServer : public tandu_test::RecordingVisualServer {
public:
	int64_t z_sum = 0;

	RID canvas_item_create() override { return _make_rid(); }
	void free(RID p_rid) override {}

	_NO_INLINE_ void canvas_item_set_z_index(RID p_item, int p_z) override { z_sum += p_z; }
	void mesh_add_surface(RID p_mesh, uint32_t p_format, PrimitiveType p_primitive, const PoolVector<uint8_t> &p_vertex_bytes, int p_vertex_count, const PoolVector<uint8_t> &p_index_bytes, int p_index_count, const AABB &p_bounds, const Vector<PoolVector<uint8_t>> &p_blend_shape_bytes, const Vector<AABB> &p_bone_bounds) override {
		benchmark::DoNotOptimize(p_vertex_bytes.size());
	}
};

// Calls between two waits for the render thread: keeps the queue, and the
// reference's ring, well below full.
const int BATCH = 1000;

// The platform object and the object model as start-up makes them, with
// the pool size the setting gives by default. No window; the wrapper sleeps
// through delays while it waits for its thread.
void setup_platform() {
	bench_ensure_os(Size2(), false, true);
	static bool done = false;
	if (done) {
		return;
	}
	done = true;
	bench_ensure_core();
	ProjectSettings::get_singleton()->set("memory/limits/multithreaded_server/rid_pool_prealloc", 60);
}

// A wrapper with a render thread, for the length of one benchmark.
struct ThreadedServer {
	BenchServer *server;
	DodazoRuzuduWrapMT *wrapper;

	ThreadedServer() {
		setup_platform();
		server = memnew(BenchServer);
		wrapper = memnew(DodazoRuzuduWrapMT(server, true));
		wrapper->init();
	}
	~ThreadedServer() {
		wrapper->finish();
		memdelete(wrapper);
	}
};

void queued_setter(benchmark::State &state) {
	ThreadedServer s;
	int z = 0;
	for (auto _ : state) {
		s.wrapper->canvas_item_set_z_index(RID(), z++);
		if (z % BATCH == 0) {
			s.wrapper->sync();
		}
	}
	s.wrapper->sync();
	benchmark::DoNotOptimize(s.server->z_sum);
}

// The reference: fixed records in a ring under one mutex, a semaphore post
// per record, a consumer thread that takes one record per wake and calls it.
class Ring {
	struct Record {
		void (*call)(void *, int);
		void *target;
		int value;
	};
	static const int SIZE = 4096;
	Record records[SIZE];
	int read = 0;
	int write = 0;
	std::mutex mutex;
	sem_t items;
	sem_t drained;
	bool quit = false;
	std::thread consumer;

	void consume() {
		while (true) {
			sem_wait(&items);
			std::unique_lock<std::mutex> lock(mutex);
			if (quit && read == write) {
				return;
			}
			Record r = records[read];
			read = (read + 1) % SIZE;
			lock.unlock();
			if (r.call) {
				r.call(r.target, r.value);
			} else {
				sem_post(&drained);
			}
		}
	}

public:
	void push(void (*p_call)(void *, int), void *p_target, int p_value) {
		{
			std::lock_guard<std::mutex> lock(mutex);
			records[write] = { p_call, p_target, p_value };
			write = (write + 1) % SIZE;
		}
		sem_post(&items);
	}
	// Waits until everything pushed before has run.
	void sync() {
		push(nullptr, nullptr, 0);
		sem_wait(&drained);
	}

	Ring() {
		sem_init(&items, 0, 0);
		sem_init(&drained, 0, 0);
		consumer = std::thread([this] { consume(); });
	}
	~Ring() {
		{
			std::lock_guard<std::mutex> lock(mutex);
			quit = true;
		}
		sem_post(&items);
		consumer.join();
		sem_destroy(&items);
		sem_destroy(&drained);
	}
};

void ring_setter(benchmark::State &state) {
	setup_platform();
	BenchServer *server = memnew(BenchServer);
	{
		Ring ring;
		int z = 0;
		for (auto _ : state) {
			ring.push([](void *p_target, int p_z) { static_cast<BenchServer *>(p_target)->canvas_item_set_z_index(RID(), p_z); }, server, z++);
			if (z % BATCH == 0) {
				ring.sync();
			}
		}
		ring.sync();
	}
	benchmark::DoNotOptimize(server->z_sum);
	memdelete(server);
}

void direct_setter(benchmark::State &state) {
	setup_platform();
	BenchServer *server = memnew(BenchServer);
	DodazoRuzudu *vs = server;
	int z = 0;
	for (auto _ : state) {
		vs->canvas_item_set_z_index(RID(), z++);
	}
	benchmark::DoNotOptimize(server->z_sum);
	memdelete(server);
}

void pooled_create(benchmark::State &state) {
	ThreadedServer s;
	std::vector<RID> made;
	made.reserve(1 << 20);
	for (auto _ : state) {
		made.push_back(s.wrapper->canvas_item_create());
	}
	for (const RID &rid : made) {
		s.wrapper->free(rid);
	}
}

void direct_create(benchmark::State &state) {
	setup_platform();
	BenchServer *server = memnew(BenchServer);
	std::vector<RID> made;
	made.reserve(1 << 20);
	for (auto _ : state) {
		made.push_back(server->canvas_item_create());
	}
	for (const RID &rid : made) {
		server->free(rid);
	}
	memdelete(server);
}

const int VERTICES = 100000;

struct MeshArrays {
	PoolVector<Vector3> positions;
	PoolVector<Vector3> normals;
	PoolVector<float> tangents;
	PoolVector<Color> colors;
	PoolVector<Vector2> uvs;
	Array arrays;

	MeshArrays() {
		for (int i = 0; i < VERTICES; i++) {
			positions.push_back(Vector3(i * 0.01f, i * 0.02f, -i * 0.03f));
			normals.push_back(Vector3(0, 0.6f, 0.8f));
			for (float t : { 1.0f, 0.0f, 0.0f, 1.0f }) {
				tangents.push_back(t);
			}
			colors.push_back(Color(1, 0.5f, 0.25f, 1));
			uvs.push_back(Vector2((i % 100) * 0.01f, (i / 100) * 0.001f));
		}
		FAIL_IF(arrays.resize(DodazoRuzudu::ARRAY_MAX) != OK);
		arrays[DodazoRuzudu::ARRAY_VERTEX] = positions;
		arrays[DodazoRuzudu::ARRAY_NORMAL] = normals;
		arrays[DodazoRuzudu::ARRAY_TANGENT] = tangents;
		arrays[DodazoRuzudu::ARRAY_COLOR] = colors;
		arrays[DodazoRuzudu::ARRAY_TEX_UV] = uvs;
	}
};

const MeshArrays &mesh_arrays() {
	static MeshArrays arrays;
	return arrays;
}

void pack_surface(benchmark::State &state) {
	setup_platform();
	BenchServer *server = memnew(BenchServer);
	const MeshArrays &m = mesh_arrays();
	for (auto _ : state) {
		server->mesh_add_surface_from_arrays(RID(), DodazoRuzudu::PRIMITIVE_TRIANGLES, m.arrays, Array(), DodazoRuzudu::ARRAY_COMPRESS_DEFAULT);
	}
	memdelete(server);
}

// The same bytes as the packing under ARRAY_COMPRESS_DEFAULT: position
// floats, normal and tangent as signed bytes, colour as unsigned bytes, UV
// as halves; plus the box the packing computes.
uint16_t plain_half(float p_value) {
	uint32_t x;
	memcpy(&x, &p_value, 4);
	const uint32_t e = (x >> 23) & 0xFF;
	if (e >= 143) {
		return uint16_t(((x >> 16) & 0x8000) | 0x7C00);
	}
	if (e <= 112) {
		return 0;
	}
	return uint16_t(((x >> 16) & 0x8000) | ((e - 112) << 10) | ((x & 0x7FFFFF) >> 13));
}

int8_t plain_snorm(float p_value) {
	const double v = std::min(double(p_value) * 127.0, 127.0);
	return v < -128 ? -128 : int8_t(int(v));
}

void pack_loop(benchmark::State &state) {
	const MeshArrays &m = mesh_arrays();
	const int stride = 28;
	for (auto _ : state) {
		PoolVector<uint8_t> buffer;
		FAIL_IF(buffer.resize(stride * VERTICES) != OK);
		PoolVector<uint8_t>::Write w = buffer.write();
		PoolVector<Vector3>::Read rp = m.positions.read();
		PoolVector<Vector3>::Read rn = m.normals.read();
		PoolVector<float>::Read rt = m.tangents.read();
		PoolVector<Color>::Read rc = m.colors.read();
		PoolVector<Vector2>::Read ru = m.uvs.read();
		AABB box(rp[0], Vector3());
		for (int i = 0; i < VERTICES; i++) {
			uint8_t *v = &w[i * stride];
			memcpy(v, &rp[i], 12);
			box.expand_to(rp[i]);
			const int8_t n[4] = { plain_snorm(rn[i].x), plain_snorm(rn[i].y), plain_snorm(rn[i].z), 0 };
			memcpy(v + 12, n, 4);
			const int8_t t[4] = { plain_snorm(rt[i * 4]), plain_snorm(rt[i * 4 + 1]), plain_snorm(rt[i * 4 + 2]), plain_snorm(rt[i * 4 + 3]) };
			memcpy(v + 16, t, 4);
			const uint8_t c[4] = { uint8_t(CLAMP(int(rc[i].r * 255.0), 0, 255)), uint8_t(CLAMP(int(rc[i].g * 255.0), 0, 255)), uint8_t(CLAMP(int(rc[i].b * 255.0), 0, 255)), uint8_t(CLAMP(int(rc[i].a * 255.0), 0, 255)) };
			memcpy(v + 20, c, 4);
			const uint16_t uv[2] = { plain_half(ru[i].x), plain_half(ru[i].y) };
			memcpy(v + 24, uv, 4);
		}
		benchmark::DoNotOptimize(box);
	}
}

// The packed surface both unpacking cases read.
struct PackedSurface {
	uint32_t format = 0;
	PoolVector<uint8_t> vertices;

	PackedSurface() {
		class Capture : public BenchServer {
		public:
			PackedSurface *into;
			void mesh_add_surface(RID p_mesh, uint32_t p_format, PrimitiveType p_primitive, const PoolVector<uint8_t> &p_vertex_bytes, int p_vertex_count, const PoolVector<uint8_t> &p_index_bytes, int p_index_count, const AABB &p_bounds, const Vector<PoolVector<uint8_t>> &p_blend_shape_bytes, const Vector<AABB> &p_bone_bounds) override {
				into->format = p_format;
				into->vertices = p_vertex_bytes;
			}
		};
		setup_platform();
		Capture *capture = memnew(Capture);
		capture->into = this;
		capture->mesh_add_surface_from_arrays(RID(), DodazoRuzudu::PRIMITIVE_TRIANGLES, mesh_arrays().arrays, Array(), DodazoRuzudu::ARRAY_COMPRESS_DEFAULT);
		memdelete(capture);
	}
};

const PackedSurface &packed_surface() {
	static PackedSurface surface;
	return surface;
}

void unpack_surface(benchmark::State &state) {
	const PackedSurface &p = packed_surface();
	BenchServer *server = memnew(BenchServer);
	for (auto _ : state) {
		Array arrays = server->_get_array_from_surface(p.format, p.vertices, VERTICES, PoolVector<uint8_t>(), 0);
		benchmark::DoNotOptimize(arrays.size());
	}
	memdelete(server);
}

float plain_half_to_float(uint16_t p_half) {
	const uint32_t e = (p_half >> 10) & 0x1F;
	uint32_t x = uint32_t(p_half & 0x8000) << 16;
	if (e) {
		x |= ((e + 112) << 23) | (uint32_t(p_half & 0x3FF) << 13);
	}
	float f;
	memcpy(&f, &x, 4);
	return f;
}

void unpack_loop(benchmark::State &state) {
	const PackedSurface &p = packed_surface();
	const int stride = 28;
	for (auto _ : state) {
		PoolVector<Vector3> positions, normals;
		PoolVector<float> tangents;
		PoolVector<Color> colors;
		PoolVector<Vector2> uvs;
		FAIL_IF(positions.resize(VERTICES) != OK);
		FAIL_IF(normals.resize(VERTICES) != OK);
		FAIL_IF(tangents.resize(VERTICES * 4) != OK);
		FAIL_IF(colors.resize(VERTICES) != OK);
		FAIL_IF(uvs.resize(VERTICES) != OK);
		PoolVector<uint8_t>::Read r = p.vertices.read();
		PoolVector<Vector3>::Write wp = positions.write();
		PoolVector<Vector3>::Write wn = normals.write();
		PoolVector<float>::Write wt = tangents.write();
		PoolVector<Color>::Write wc = colors.write();
		PoolVector<Vector2>::Write wu = uvs.write();
		for (int i = 0; i < VERTICES; i++) {
			const uint8_t *v = &r[i * stride];
			memcpy(&wp[i], v, 12);
			const int8_t *n = (const int8_t *)(v + 12);
			wn[i] = Vector3(n[0] * (1.0f / 127.0f), n[1] * (1.0f / 127.0f), n[2] * (1.0f / 127.0f));
			const int8_t *t = (const int8_t *)(v + 16);
			for (int k = 0; k < 4; k++) {
				wt[i * 4 + k] = float(t[k] * (1.0 / 127.0));
			}
			wc[i] = Color(v[20] * (1.0 / 255.0), v[21] * (1.0 / 255.0), v[22] * (1.0 / 255.0), v[23] * (1.0 / 255.0));
			uint16_t uv[2];
			memcpy(uv, v + 24, 4);
			wu[i] = Vector2(plain_half_to_float(uv[0]), plain_half_to_float(uv[1]));
		}
	}
}

} // namespace

TANDU_BENCH_FLOOR(visual_server_queued_setter, queued_setter, ring_setter);
BENCHMARK(direct_setter)->Name("visual_server_queued_setter/direct call (scale)");
TANDU_BENCH_PATHS(visual_server_pooled_create, pooled_create, direct_create);
BENCHMARK(pack_surface)->Name("visual_server_pack_100k/engine")->Unit(benchmark::kMillisecond);
BENCHMARK(pack_loop)->Name("visual_server_pack_100k/floor")->Unit(benchmark::kMillisecond);
BENCHMARK(unpack_surface)->Name("visual_server_unpack_100k/engine")->Unit(benchmark::kMillisecond);
BENCHMARK(unpack_loop)->Name("visual_server_unpack_100k/floor")->Unit(benchmark::kMillisecond);
