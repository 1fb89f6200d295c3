[tu_resource type="VisualScript" load_steps=14 format=2]

[sub_resource type="VisualScriptFunction" id=1]

[sub_resource type="VisualScriptWhile" id=2]

[sub_resource type="VisualScriptVariableGet" id=3]
var_name = "i"

[sub_resource type="VisualScriptVariableGet" id=4]
var_name = "sum"

[sub_resource type="VisualScriptOperator" id=5]
_default_input_values = [ null, 100 ]
operator = 3

[sub_resource type="VisualScriptOperator" id=6]

[sub_resource type="VisualScriptOperator" id=7]
_default_input_values = [ null, 1 ]

[sub_resource type="VisualScriptVariableSet" id=8]
var_name = "sum"

[sub_resource type="VisualScriptVariableSet" id=9]
var_name = "i"

[sub_resource type="VisualScriptCondition" id=10]

[sub_resource type="VisualScriptOperator" id=11]
_default_input_values = [ null, 5050 ]
operator = 0

[sub_resource type="VisualScriptReturn" id=12]
_default_input_values = [ null ]
return_enabled = true

[sub_resource type="VisualScriptReturn" id=13]
_default_input_values = [ -1 ]
return_enabled = true

[resource]
data = {
"base_type": "Node",
"functions": [ {
"data_connections": [ 4, 0, 1, 0, 2, 0, 4, 0, 3, 0, 5, 0, 2, 0, 6, 0, 5, 0, 7, 0, 6, 0, 8, 0, 10, 0, 9, 0, 3, 0, 10, 0, 3, 0, 11, 0, 2, 0, 5, 1 ],
"function_id": 0,
"name": "total",
"nodes": [ 0, Vector2( 0, 0 ), SubResource( 1 ), 1, Vector2( 200, 0 ), SubResource( 2 ), 2, Vector2( 0, 200 ), SubResource( 3 ), 3, Vector2( 0, 300 ), SubResource( 4 ), 4, Vector2( 100, 200 ), SubResource( 5 ), 5, Vector2( 300, 300 ), SubResource( 6 ), 6, Vector2( 300, 400 ), SubResource( 7 ), 7, Vector2( 400, 0 ), SubResource( 8 ), 8, Vector2( 600, 0 ), SubResource( 9 ), 9, Vector2( 400, 100 ), SubResource( 10 ), 10, Vector2( 300, 500 ), SubResource( 11 ), 11, Vector2( 600, 100 ), SubResource( 12 ), 12, Vector2( 600, 200 ), SubResource( 13 ) ],
"scroll": Vector2( -50, -100 ),
"sequence_connections": [ 0, 0, 1, 1, 0, 7, 7, 0, 8, 1, 1, 9, 9, 0, 11, 9, 1, 12 ]
} ],
"signals": [  ],
"variables": [ {
"default_value": 1,
"export": false,
"hint": 0,
"hint_string": "",
"name": "i",
"type": 2,
"usage": 7
}, {
"default_value": 0,
"export": true,
"hint": 0,
"hint_string": "",
"name": "sum",
"type": 2,
"usage": 7
} ]
}
