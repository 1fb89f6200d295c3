#pragma once

class Node;
class String;

// A node as a report names it: its class, then its path in the tree, or its
// name while it is out of one.
String shown_node(const Node *p_node);
