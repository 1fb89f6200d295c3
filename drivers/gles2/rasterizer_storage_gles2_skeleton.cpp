// Skeletons of the GLES2 storage.

#include "drivers/gles2/rasterizer_storage_gles2.h"

#include <GLES2/gl2ext.h>

// Floats per bone: three rows of four in 3D, two in 2D.
static const int BONE_FLOATS_3D = 12;
static const int BONE_FLOATS_2D = 8;

RID RasterizerStorageGLES2::skeleton_create() {
	Skeleton *skeleton = memnew(Skeleton);
	RID rid = skeleton_owner.make_rid(skeleton);
	return rid;
}

void RasterizerStorageGLES2::skeleton_allocate(RID p_skeleton, int p_bones, bool p_2d_skeleton) {
	Skeleton *skeleton = skeleton_get(p_skeleton);
	FAIL_IF(!skeleton);
	FAIL_IF(p_bones < 0);
	// The bone texture is one texel row: its width must fit the device.
	FAIL_IF(config.max_texture_size > 0 && p_bones * (p_2d_skeleton ? 2 : 3) > config.max_texture_size);

	if (skeleton->size == p_bones && skeleton->use_2d == p_2d_skeleton) {
		return;
	}

	const int old_size = skeleton->bone_data.size();
	// The bones first: a skeleton whose bones cannot be had keeps its count,
	// which the bone setters and the upload index them by.
	FAIL_IF(skeleton->bone_data.resize(p_bones * (p_2d_skeleton ? BONE_FLOATS_2D : BONE_FLOATS_3D)) != OK);
	skeleton->size = p_bones;
	skeleton->use_2d = p_2d_skeleton;

	if (config.has_float_textures) {
		// The earlier texture is not drawn from again.
		skeleton->tex_id.make();
		glActiveTexture(GL_TEXTURE0);
		glBindTexture(GL_TEXTURE_2D, skeleton->tex_id.get());
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, p_bones * (p_2d_skeleton ? 2 : 3), 1, 0, GL_RGBA, GL_FLOAT, nullptr);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
		glBindTexture(GL_TEXTURE_2D, 0);
	}

	// New bones start as all zero.
	for (int i = old_size; i < skeleton->bone_data.size(); i++) {
		skeleton->bone_data.set(i, 0.0f);
	}
}

int RasterizerStorageGLES2::skeleton_get_bone_count(RID p_skeleton) const {
	Skeleton *skeleton = skeleton_get(p_skeleton);
	FAIL_IF_V(!skeleton, 0);
	return skeleton->size;
}

static void _skeleton_queue(SelfList<RasterizerStorageGLES2::Skeleton>::List &r_list, RasterizerStorageGLES2::Skeleton *p_skeleton) {
	if (!p_skeleton->update_list.in_list()) {
		r_list.add(&p_skeleton->update_list);
	}
}

void RasterizerStorageGLES2::skeleton_bone_set_transform(RID p_skeleton, int p_bone, const Transform &p_transform) {
	Skeleton *skeleton = skeleton_get(p_skeleton);
	FAIL_IF(!skeleton);
	FAIL_INDEX(p_bone, skeleton->size);
	FAIL_IF(skeleton->use_2d);

	float *bone = skeleton->bone_data.ptrw() + p_bone * BONE_FLOATS_3D;
	for (int row = 0; row < 3; row++) {
		bone[row * 4 + 0] = p_transform.basis.rows[row][0];
		bone[row * 4 + 1] = p_transform.basis.rows[row][1];
		bone[row * 4 + 2] = p_transform.basis.rows[row][2];
		bone[row * 4 + 3] = p_transform.origin[row];
	}
	_skeleton_queue(skeleton_update_list, skeleton);
}

Transform RasterizerStorageGLES2::skeleton_bone_get_transform(RID p_skeleton, int p_bone) const {
	Skeleton *skeleton = skeleton_get(p_skeleton);
	FAIL_IF_V(!skeleton, Transform());
	FAIL_INDEX_V(p_bone, skeleton->size, Transform());
	FAIL_IF_V(skeleton->use_2d, Transform());

	const float *bone = skeleton->bone_data.ptr() + p_bone * BONE_FLOATS_3D;
	Transform t;
	for (int row = 0; row < 3; row++) {
		t.basis.rows[row][0] = bone[row * 4 + 0];
		t.basis.rows[row][1] = bone[row * 4 + 1];
		t.basis.rows[row][2] = bone[row * 4 + 2];
		t.origin[row] = bone[row * 4 + 3];
	}
	return t;
}

void RasterizerStorageGLES2::skeleton_bone_set_transform_2d(RID p_skeleton, int p_bone, const Transform2D &p_transform) {
	Skeleton *skeleton = skeleton_get(p_skeleton);
	FAIL_IF(!skeleton);
	FAIL_INDEX(p_bone, skeleton->size);
	FAIL_IF(!skeleton->use_2d);

	float *bone = skeleton->bone_data.ptrw() + p_bone * BONE_FLOATS_2D;
	bone[0] = p_transform.columns[0].x;
	bone[1] = p_transform.columns[1].x;
	bone[2] = 0;
	bone[3] = p_transform.columns[2].x;
	bone[4] = p_transform.columns[0].y;
	bone[5] = p_transform.columns[1].y;
	bone[6] = 0;
	bone[7] = p_transform.columns[2].y;
	_skeleton_queue(skeleton_update_list, skeleton);
}

Transform2D RasterizerStorageGLES2::skeleton_bone_get_transform_2d(RID p_skeleton, int p_bone) const {
	Skeleton *skeleton = skeleton_get(p_skeleton);
	FAIL_IF_V(!skeleton, Transform2D());
	FAIL_INDEX_V(p_bone, skeleton->size, Transform2D());
	FAIL_IF_V(!skeleton->use_2d, Transform2D());

	const float *bone = skeleton->bone_data.ptr() + p_bone * BONE_FLOATS_2D;
	Transform2D t;
	t.columns[0].x = bone[0];
	t.columns[1].x = bone[1];
	t.columns[2].x = bone[3];
	t.columns[0].y = bone[4];
	t.columns[1].y = bone[5];
	t.columns[2].y = bone[7];
	return t;
}

void RasterizerStorageGLES2::skeleton_set_base_transform_2d(RID p_skeleton, const Transform2D &p_base_transform) {
	Skeleton *skeleton = skeleton_get(p_skeleton);
	FAIL_IF(!skeleton);
	skeleton->base_transform_2d = p_base_transform;
}

void RasterizerStorageGLES2::skeleton_set_world_transform(RID p_skeleton, bool p_enable, const Transform &p_world_transform) {
	Skeleton *skeleton = skeleton_get(p_skeleton);
	FAIL_IF(!skeleton);
	FAIL_IF(skeleton->use_2d);

	skeleton->world_transform = p_world_transform;
	skeleton->use_world_transform = p_enable;
	if (p_enable) {
		skeleton->world_transform_inverse = skeleton->world_transform.affine_inverse();
	}
	_skeleton_queue(skeleton_update_list, skeleton);
}

void RasterizerStorageGLES2::update_dirty_skeletons() {
	if (!config.has_float_textures) {
		return;
	}
	glActiveTexture(GL_TEXTURE0);
	while (skeleton_update_list.first()) {
		Skeleton *skeleton = skeleton_update_list.first()->self();
		if (skeleton->size && skeleton->tex_id) {
			glBindTexture(GL_TEXTURE_2D, skeleton->tex_id.get());
			glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, skeleton->size * (skeleton->use_2d ? 2 : 3), 1, GL_RGBA, GL_FLOAT, skeleton->bone_data.ptr());
		}
		for (Set<RasterizerScene::InstanceBase *>::Element *e = skeleton->instances.front(); e; e = e->next()) {
			e->get()->base_changed(true, false);
		}
		skeleton_update_list.remove(&skeleton->update_list);
	}
	glBindTexture(GL_TEXTURE_2D, 0);
}

void RasterizerStorageGLES2::_update_skeleton_transform_buffer(const PoolVector<float> &p_data, size_t p_size) {
	glBindBuffer(GL_ARRAY_BUFFER, resources.skinning_buffer.get());
	PoolVector<float>::Read r = p_data.read();
	if (p_size > (size_t)resources.skinning_buffer_size) {
		resources.skinning_buffer_size = p_size;
		glBufferData(GL_ARRAY_BUFFER, p_size * sizeof(float), r.ptr(), GL_DYNAMIC_DRAW);
	} else {
		glBufferSubData(GL_ARRAY_BUFFER, 0, p_size * sizeof(float), r.ptr());
	}
	glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void RasterizerStorageGLES2::instance_add_skeleton(RID p_skeleton, RasterizerScene::InstanceBase *p_instance) {
	Skeleton *skeleton = skeleton_get(p_skeleton);
	FAIL_IF(!skeleton);
	skeleton->instances.insert(p_instance);
}

void RasterizerStorageGLES2::instance_remove_skeleton(RID p_skeleton, RasterizerScene::InstanceBase *p_instance) {
	Skeleton *skeleton = skeleton_get(p_skeleton);
	FAIL_IF(!skeleton);
	skeleton->instances.erase(p_instance);
}
