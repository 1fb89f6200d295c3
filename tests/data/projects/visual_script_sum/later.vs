[tu_resource type="VisualScript" load_steps=4 format=2]

[sub_resource type="VisualScriptFunction" id=1]

[sub_resource type="VisualScriptYield" id=2]
mode = 0

[sub_resource type="VisualScriptVariableSet" id=3]
_default_input_values = [ true ]
var_name = "woke"

[resource]
data = {
"base_type": "Node",
"functions": [ {
"data_connections": [  ],
"function_id": 0,
"name": "later",
"nodes": [ 0, Vector2( 0, 0 ), SubResource( 1 ), 1, Vector2( 200, 0 ), SubResource( 2 ), 2, Vector2( 400, 0 ), SubResource( 3 ) ],
"scroll": Vector2( 0, 0 ),
"sequence_connections": [ 0, 0, 1, 1, 0, 2 ]
} ],
"signals": [  ],
"variables": [ {
"default_value": false,
"export": false,
"hint": 0,
"hint_string": "",
"name": "woke",
"type": 1,
"usage": 7
} ]
}
