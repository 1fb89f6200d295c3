/*
 * Brings the visual script module up and takes it down. Start-up makes the one
 * VisualScriptLanguage, hands it to ScriptServer, gives ConnectionLoss the address of its
 * signal_callback, registers the script and node classes with ClassDB and puts the .vs loader and
 * saver in front of the others. The node catalogue is not built then: the language only gets a
 * pointer to the function that fills it. Shut-down releases the formats and the node registrations
 * first and deletes the language last, once ConnectionLoss and ScriptServer have been told to drop
 * it.
 */
#include "modules/visual_script/register_types.h"

#include "core/class_db.h"
#include "core/connection_loss.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/os/memory.h"
#include "core/script_language.h"
#include "modules/visual_script/resource_format_visual_script.h"
#include "modules/visual_script/visual_script.h"
#include "modules/visual_script/visual_script_builtin_funcs.h"
#include "modules/visual_script/visual_script_expression.h"
#include "modules/visual_script/visual_script_flow_control.h"
#include "modules/visual_script/visual_script_func_nodes.h"
#include "modules/visual_script/visual_script_function_state.h"
#include "modules/visual_script/visual_script_language.h"
#include "modules/visual_script/visual_script_node.h"
#include "modules/visual_script/visual_script_nodes.h"
#include "modules/visual_script/visual_script_yield_nodes.h"

// Owned here: made with memnew in register_visual_script_types and freed with memdelete on
// shut-down. ScriptServer is handed the plain pointer.
static VisualScriptLanguage *visual_script_language = nullptr;
// Kept so that shut-down can pass the same objects to the remove calls.
static Ref<ResourceFormatLoaderVisualScript> visual_script_loader;
static Ref<ResourceFormatSaverVisualScript> visual_script_saver;

// The node library's paths, added to the catalogue by its first use.
static void _fill_node_catalogue() {
	// A node group whose call is missing here is not added by this filler, even if its classes are
	// registered with ClassDB below.
	register_visual_script_nodes();
	register_visual_script_func_nodes();
	register_visual_script_flow_control_nodes();
	register_visual_script_yield_nodes();
	register_visual_script_builtin_func_node();
	register_visual_script_expression_node();
}

void register_visual_script_types() {
	// The language comes first: later steps take the address of its signal_callback and call a
	// method on it.
	visual_script_language = memnew(VisualScriptLanguage);
	ScriptServer::register_language(visual_script_language);
	ConnectionLoss::listen(&visual_script_language->signal_callback, &VisualScriptFunctionState::connection_lost);

	// Registration lets ClassDB make these classes by name, which the text format needs when it
	// rebuilds a script's nodes from a .vs file.
	ClassDB::register_class<VisualScript>();
	// Only a base class: registered as virtual, its name is known to ClassDB but it cannot be
	// instanced by name.
	ClassDB::register_virtual_class<VisualScriptNode>();
	ClassDB::register_class<VisualScriptFunctionState>();
	ClassDB::register_class<VisualScriptFunction>();
	ClassDB::register_class<VisualScriptOperator>();
	ClassDB::register_class<VisualScriptVariableSet>();
	ClassDB::register_class<VisualScriptVariableGet>();
	ClassDB::register_class<VisualScriptConstant>();
	ClassDB::register_class<VisualScriptIndexGet>();
	ClassDB::register_class<VisualScriptIndexSet>();
	ClassDB::register_class<VisualScriptGlobalConstant>();
	ClassDB::register_class<VisualScriptClassConstant>();
	ClassDB::register_class<VisualScriptMathConstant>();
	ClassDB::register_class<VisualScriptBasicTypeConstant>();
	ClassDB::register_class<VisualScriptEngineSingleton>();
	ClassDB::register_class<VisualScriptSceneNode>();
	ClassDB::register_class<VisualScriptSceneTree>();
	ClassDB::register_class<VisualScriptResourcePath>();
	ClassDB::register_class<VisualScriptSelf>();
	ClassDB::register_class<VisualScriptCustomNode>();
	ClassDB::register_class<VisualScriptSubCall>();
	ClassDB::register_class<VisualScriptComment>();
	ClassDB::register_class<VisualScriptConstructor>();
	ClassDB::register_class<VisualScriptLocalVar>();
	ClassDB::register_class<VisualScriptLocalVarSet>();
	ClassDB::register_class<VisualScriptInputAction>();
	ClassDB::register_class<VisualScriptDeconstruct>();
	ClassDB::register_class<VisualScriptPreload>();
	ClassDB::register_class<VisualScriptTypeCast>();
	ClassDB::register_class<VisualScriptFunctionCall>();
	ClassDB::register_class<VisualScriptPropertySet>();
	ClassDB::register_class<VisualScriptPropertyGet>();
	ClassDB::register_class<VisualScriptEmitSignal>();
	ClassDB::register_class<VisualScriptSelect>();
	ClassDB::register_class<VisualScriptReturn>();
	ClassDB::register_class<VisualScriptCondition>();
	ClassDB::register_class<VisualScriptWhile>();
	ClassDB::register_class<VisualScriptIterator>();
	ClassDB::register_class<VisualScriptSequence>();
	ClassDB::register_class<VisualScriptSwitch>();
	ClassDB::register_class<VisualScriptYield>();
	ClassDB::register_class<VisualScriptYieldSignal>();

	ClassDB::register_class<VisualScriptBuiltinFunc>();
	ClassDB::register_class<VisualScriptExpression>();
	visual_script_language->set_catalogue_filler(&_fill_node_catalogue);

	// Visual script files are text resources; these give the text format
	// their extension, ahead of the binary format, which would otherwise
	// claim every resource's base extension.
	visual_script_loader.instance();
	ResourceLoader::add_resource_format_loader(visual_script_loader, true);
	visual_script_saver.instance();
	ResourceSaver::add_resource_format_saver(visual_script_saver, true);
}

void unregister_visual_script_types() {
	if (visual_script_loader.is_valid()) {
		ResourceLoader::remove_resource_format_loader(visual_script_loader);
		// The remove call above needs the Ref still set, so it is dropped only afterwards.
		visual_script_loader.unref();
	}
	if (visual_script_saver.is_valid()) {
		ResourceSaver::remove_resource_format_saver(visual_script_saver);
		visual_script_saver.unref();
	}
	unregister_visual_script_nodes();
	// Must come before the memdelete below: listen was given an address inside the language
	// object, which would dangle once that is freed.
	ConnectionLoss::stop_listening(&VisualScriptFunctionState::connection_lost);
	ScriptServer::unregister_language(visual_script_language);
	if (visual_script_language) {
		memdelete(visual_script_language);
		visual_script_language = nullptr;
	}
}
