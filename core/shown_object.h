#pragma once

class Object;
class String;

// How a report names an object: its class and, where the layer that owns
// its kind knows more, where it is (a node's path, a resource's file). Core
// names resources itself; the scene layer registers the shower that names
// nodes, as core cannot look up into it.
typedef String (*ObjectShower)(const Object *p_object);

String shown_object(const Object *p_object);
// Registered while the scene classes are; null goes back to core's own.
void set_object_shower(ObjectShower p_shower);
