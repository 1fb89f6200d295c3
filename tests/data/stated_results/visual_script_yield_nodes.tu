extends Node

# Yield nodes of visual scripts as a script sets them up.
func _usage(obj, name):
	for p in obj.get_property_list():
		if p.name == name:
			return p.usage
	return -1

func _hint(obj, name):
	for p in obj.get_property_list():
		if p.name == name:
			return p.hint_string
	return null

func _ready():
	var wait = VisualScriptYield.new()
	wait.mode = VisualScriptYield.YIELD_WAIT
	var shown = _usage(wait, "wait_time")
	wait.mode = VisualScriptYield.YIELD_FRAME
	print("wait time usage, waiting then by frame = ", shown != 0, " ", _usage(wait, "wait_time"))
	var sig = VisualScriptYieldSignal.new()
	sig.call_mode = VisualScriptYieldSignal.CALL_MODE_INSTANCE
	sig.base_type = "CanvasItem"
	var expected = []
	for s in ClassDB.class_get_signal_list("CanvasItem"):
		if not s.name.begins_with("_"):
			expected.append(s.name)
	expected.sort()
	var listed = _hint(sig, "signal")
	print("signals offered for CanvasItem = ", listed, " ", listed == PoolStringArray(expected).join(","))
