/*
 * Links the live scope objects of one thread into a stack through their outer pointers, without
 * allocating; scopes must therefore end in the reverse of the order they began.
 */
#include "core/io/resources_being_read.h"

thread_local const ResourcesBeingRead *ResourcesBeingRead::innermost = nullptr;

ResourcesBeingRead::ResourcesBeingRead(const Resource *p_resource) :
		resource(p_resource), outer(innermost) {
	if (resource) {
		innermost = this;
	}
}

ResourcesBeingRead::~ResourcesBeingRead() {
	if (resource) {
		innermost = outer;
	}
}

bool ResourcesBeingRead::has(const Resource *p_resource) {
	if (!p_resource) {
		return false;
	}
	for (const ResourcesBeingRead *R = innermost; R; R = R->outer) {
		if (R->resource == p_resource) {
			return true;
		}
	}
	return false;
}
