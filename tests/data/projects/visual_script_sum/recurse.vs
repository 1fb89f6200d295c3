[tu_resource type="VisualScript" load_steps=3 format=2]

[sub_resource type="VisualScriptFunction" id=1]

[sub_resource type="VisualScriptFunctionCall" id=2]
base_type = "Node"
argument_cache = {
"args": [  ],
"default_args": [  ],
"flags": 1,
"id": 0,
"name": "down",
"return": {
"class_name": "",
"hint": 0,
"hint_string": "",
"name": "",
"type": 0,
"usage": 7
}
}
function = "down"

[resource]
data = {
"base_type": "Node",
"functions": [ {
"data_connections": [  ],
"function_id": 0,
"name": "down",
"nodes": [ 0, Vector2( 0, 0 ), SubResource( 1 ), 1, Vector2( 200, 0 ), SubResource( 2 ) ],
"scroll": Vector2( -50, -100 ),
"sequence_connections": [ 0, 0, 1 ]
} ],
"signals": [  ],
"variables": [  ]
}
