#include "modules/csg/register_types.h"

#include "core/class_db.h"
#include "modules/csg/csg_shape.h"
#include "modules/csg/csg_workers.h"

void register_csg_types() {
	CSGWorkers::setup();
	ClassDB::register_virtual_class<CSGShape>();
	ClassDB::register_virtual_class<CSGPrimitive>();
	ClassDB::register_class<CSGMesh>();
	ClassDB::register_class<CSGSphere>();
	ClassDB::register_class<CSGBox>();
	ClassDB::register_class<CSGCylinder>();
	ClassDB::register_class<CSGTorus>();
	ClassDB::register_class<CSGPolygon>();
	ClassDB::register_class<CSGCombiner>();
}

void unregister_csg_types() {
	CSGWorkers::cleanup();
}
