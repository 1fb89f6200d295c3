#include "core/math/triangle_mesh.h"

void TriangleMesh::_bind_methods() {
}
