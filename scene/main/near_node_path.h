#pragma once

class Node;
class NodePath;
class String;

// The path with its first missing name replaced by the one near name among
// the children where it was looked for, when that path leads to a node from
// p_from; empty otherwise. For the report of a path that found no node: it
// walks the path and compares names, so failure paths only.
String near_node_path(const Node *p_from, const NodePath &p_path);

// " (did you mean \"<near path>\"?)", or empty when no path is near.
String did_you_mean_path(const Node *p_from, const NodePath &p_path);
