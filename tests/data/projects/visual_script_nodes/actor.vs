[tu_resource type="VisualScript" load_steps=10 format=2]

[sub_resource type="VisualScriptFunction" id=1]

[sub_resource type="VisualScriptFunctionCall" id=2]
call_mode = 1
node_path = NodePath("../Target")
argument_cache = {
"args": [  ],
"default_args": [  ],
"flags": 1,
"id": 0,
"name": "",
"return": {
"class_name": "",
"hint": 0,
"hint_string": "",
"name": "",
"type": 0,
"usage": 7
}
}
function = "ping"

[sub_resource type="VisualScriptPropertySet" id=3]
_default_input_values = [ 5 ]
set_mode = 1
type_cache = {
"class_name": "",
"hint": 0,
"hint_string": "",
"name": "",
"type": 0,
"usage": 7
}
node_path = NodePath("../Target")
property = "counter"
assign_op = 1

[sub_resource type="VisualScriptEmitSignal" id=4]
_default_input_values = [ 0 ]
signal = "done"

[sub_resource type="VisualScriptPropertyGet" id=5]
set_mode = 1
node_path = NodePath("../Target")
property = "counter"

[sub_resource type="VisualScriptYield" id=6]
mode = 3
wait_time = 0.1

[sub_resource type="VisualScriptConstructor" id=7]
_default_input_values = [ 1.0, 2.0, 3.0 ]
type = 7
constructor = {
"args": [ {
"class_name": "",
"hint": 0,
"hint_string": "",
"name": "x",
"type": 3,
"usage": 7
}, {
"class_name": "",
"hint": 0,
"hint_string": "",
"name": "y",
"type": 3,
"usage": 7
}, {
"class_name": "",
"hint": 0,
"hint_string": "",
"name": "z",
"type": 3,
"usage": 7
} ],
"default_args": [  ],
"flags": 1,
"id": 0,
"name": "Vector3",
"return": {
"class_name": "",
"hint": 0,
"hint_string": "",
"name": "",
"type": 7,
"usage": 7
}
}

[sub_resource type="VisualScriptDeconstruct" id=8]
_default_input_values = [ Vector3( 0, 0, 0 ) ]
type = 7
elem_cache = [ "x", 3, "y", 3, "z", 3 ]

[sub_resource type="VisualScriptEmitSignal" id=9]
_default_input_values = [ 0.0, 0.0, 0.0 ]
signal = "parts"

[resource]
data = {
"base_type": "Node",
"functions": [ {
"data_connections": [ 4, 0, 3, 0, 6, 0, 7, 0, 7, 0, 8, 0, 7, 1, 8, 1, 7, 2, 8, 2 ],
"function_id": 0,
"name": "run",
"nodes": [ 0, Vector2( 0, 0 ), SubResource( 1 ), 1, Vector2( 200, 0 ), SubResource( 2 ), 2, Vector2( 400, 0 ), SubResource( 3 ), 3, Vector2( 600, 0 ), SubResource( 4 ), 4, Vector2( 400, 200 ), SubResource( 5 ), 5, Vector2( 800, 0 ), SubResource( 6 ), 6, Vector2( 800, 200 ), SubResource( 7 ), 7, Vector2( 1000, 200 ), SubResource( 8 ), 8, Vector2( 1200, 0 ), SubResource( 9 ) ],
"scroll": Vector2( -50, -100 ),
"sequence_connections": [ 0, 0, 1, 1, 0, 2, 2, 0, 3, 3, 0, 5, 5, 0, 8 ]
} ],
"signals": [ {
"arguments": [ "x", 3, "y", 3, "z", 3 ],
"name": "parts"
}, {
"arguments": [ "value", 2 ],
"name": "done"
} ],
"variables": [  ]
}
