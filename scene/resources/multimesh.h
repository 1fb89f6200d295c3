#pragma once

#include "core/math/aabb.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/resource.h"
#include "scene/resources/mesh.h"

// One mesh drawn many times, each instance with its own transform and,
// by its formats, its own colour and custom data. The per-instance data
// lives in the server; the resource keeps the mesh, the formats and the
// counts, and reads the instances back when it is saved.
//
// Formats change only while there are no instances; they reach the server
// with the next set_instance_count. No locks of its own.
class MultiMesh : public Resource {
	TDCLASS(MultiMesh, Resource);

public:
	enum TransformFormat : uint32_t {
		TRANSFORM_2D,
		TRANSFORM_3D,
	};

	enum ColorFormat : uint32_t {
		COLOR_NONE,
		COLOR_8BIT,
		COLOR_FLOAT,
	};

	enum CustomDataFormat : uint32_t {
		CUSTOM_DATA_NONE,
		CUSTOM_DATA_8BIT,
		CUSTOM_DATA_FLOAT,
	};

private:
	Ref<Mesh> mesh;
	RID multimesh;
	TransformFormat transform_format = TRANSFORM_2D;
	ColorFormat color_format = COLOR_NONE;
	CustomDataFormat custom_data_format = CUSTOM_DATA_NONE;
	int instance_count = 0;
	int visible_instance_count = -1;

protected:
	static void _bind_methods();

	// Four vectors an instance: the basis rows, then the origin. Always the
	// 3D calls; a 2D multimesh stores its transforms in the 2D array.
	void _set_transform_array(const PoolVector<Vector3> &p_array);
	PoolVector<Vector3> _get_transform_array() const;
	// Three vectors an instance: the x and y axes, then the origin.
	void _set_transform_2d_array(const PoolVector<Vector2> &p_array);
	PoolVector<Vector2> _get_transform_2d_array() const;

	void _set_color_array(const PoolVector<Color> &p_array);
	PoolVector<Color> _get_color_array() const;

	void _set_custom_data_array(const PoolVector<Color> &p_array);
	PoolVector<Color> _get_custom_data_array() const;

public:
	void set_mesh(const Ref<Mesh> &p_mesh);
	Ref<Mesh> get_mesh() const { return mesh; }

	void set_color_format(ColorFormat p_color_format);
	ColorFormat get_color_format() const { return color_format; }

	void set_custom_data_format(CustomDataFormat p_custom_data_format);
	CustomDataFormat get_custom_data_format() const { return custom_data_format; }

	void set_transform_format(TransformFormat p_transform_format);
	TransformFormat get_transform_format() const { return transform_format; }

	// Allocates the instances anew with the current formats.
	void set_instance_count(int p_count);
	int get_instance_count() const { return instance_count; }

	// -1 draws every instance.
	void set_visible_instance_count(int p_count);
	int get_visible_instance_count() const { return visible_instance_count; }

	void set_instance_transform(int p_instance, const Transform &p_transform);
	void set_instance_transform_2d(int p_instance, const Transform2D &p_transform);
	Transform get_instance_transform(int p_instance) const;
	Transform2D get_instance_transform_2d(int p_instance) const;

	void set_instance_color(int p_instance, const Color &p_color);
	Color get_instance_color(int p_instance) const;

	void set_instance_custom_data(int p_instance, const Color &p_custom_data);
	Color get_instance_custom_data(int p_instance) const;

	// The box of every instance, from the server.
	virtual AABB get_aabb() const;

	RID get_rid() const override { return multimesh; }
	String get_base_extension() const override { return "multimesh"; }

	MultiMesh();
	~MultiMesh();
};
