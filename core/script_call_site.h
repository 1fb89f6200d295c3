#pragma once

class String;

// Where the running script is, as "file:line" of its innermost call, or
// empty when no script runs on this thread: a report of a call a script made
// (a missing node, a missing signal) names the line that made it.
String script_call_site();
