#pragma once

#include <cstdint>

class Resource;
class String;

// A resource as a report names it: its class, then its path where it has
// one. The loaders give a file's sub-resource "file::id" before its
// properties are set, so a setter refusing a value of a level being loaded
// names the level and the resource in it.
String shown_resource(const Resource *p_resource);

// The report of a size refused by a setter: the resource, the property
// p_property, the value p_value and the range p_least to p_most it takes.
String refused_size_text(const Resource *p_resource, const String &p_property, double p_value, int64_t p_least, int64_t p_most);

// The report of a value refused by a setter that takes only numbers above 0
// (a divisor, a step; finite ones when p_finite): who refused it (a shown
// resource or node), the property and the value.
String refused_not_above_zero_text(const String &p_owner, const String &p_property, double p_value, bool p_finite);
