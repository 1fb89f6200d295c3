#include "modules/visual_script/register_types.h"

#include "core/class_db.h"
#include "core/os/memory.h"
#include "core/script_language.h"
#include "modules/visual_script/visual_script.h"
#include "modules/visual_script/visual_script_flow_control.h"
#include "modules/visual_script/visual_script_function_state.h"
#include "modules/visual_script/visual_script_language.h"
#include "modules/visual_script/visual_script_node.h"
#include "modules/visual_script/visual_script_nodes.h"

static VisualScriptLanguage *visual_script_language = nullptr;

void register_visual_script_types() {
	visual_script_language = memnew(VisualScriptLanguage);
	ScriptServer::register_language(visual_script_language);

	ClassDB::register_class<VisualScript>();
	ClassDB::register_virtual_class<VisualScriptNode>();
	ClassDB::register_class<VisualScriptFunctionState>();
	ClassDB::register_class<VisualScriptFunction>();
	ClassDB::register_class<VisualScriptReturn>();
	ClassDB::register_class<VisualScriptCondition>();
	ClassDB::register_class<VisualScriptWhile>();
	ClassDB::register_class<VisualScriptIterator>();
	ClassDB::register_class<VisualScriptSequence>();
	ClassDB::register_class<VisualScriptSwitch>();

	register_visual_script_nodes();
	register_visual_script_flow_control_nodes();
}

void unregister_visual_script_types() {
	unregister_visual_script_nodes();
	ScriptServer::unregister_language(visual_script_language);
	if (visual_script_language) {
		memdelete(visual_script_language);
		visual_script_language = nullptr;
	}
}
