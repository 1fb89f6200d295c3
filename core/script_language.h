#pragma once

// The engine's side of its script languages.
//
// For now only the two hooks that every engine thread calls around its
// callback; they reach nothing yet. The registry of languages, and the calls
// of each language's thread hooks in registration order, belong here.
class ScriptServer {
public:
	// Called by every engine thread right before its callback runs.
	static void thread_enter();
	// Called by every engine thread right after its callback returns.
	static void thread_exit();
};
