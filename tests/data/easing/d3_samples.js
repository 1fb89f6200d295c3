// Samples the easing curves of d3-ease (Debian's node-d3-ease) on a grid of
// 10,001 points of [0, 1], one curve a line: its name, then the values.
// The easing test reads this as its oracle.
'use strict';
const d3 = require('/usr/share/nodejs/d3-ease/dist/d3-ease.js');

const COUNT = 10001;
const curves = {
	linear: d3.easeLinear,
	sine_in: d3.easeSinIn,
	sine_out: d3.easeSinOut,
	sine_in_out: d3.easeSinInOut,
	quad_in: d3.easeQuadIn,
	quad_out: d3.easeQuadOut,
	quad_in_out: d3.easeQuadInOut,
	cubic_in: d3.easeCubicIn,
	cubic_out: d3.easeCubicOut,
	cubic_in_out: d3.easeCubicInOut,
	quart_in: d3.easePolyIn.exponent(4),
	quart_out: d3.easePolyOut.exponent(4),
	quart_in_out: d3.easePolyInOut.exponent(4),
	quint_in: d3.easePolyIn.exponent(5),
	quint_out: d3.easePolyOut.exponent(5),
	quint_in_out: d3.easePolyInOut.exponent(5),
	circ_in: d3.easeCircleIn,
	circ_out: d3.easeCircleOut,
	circ_in_out: d3.easeCircleInOut,
	back_in: d3.easeBackIn,
	back_out: d3.easeBackOut,
	bounce_in: d3.easeBounceIn,
	bounce_out: d3.easeBounceOut,
	bounce_in_out: d3.easeBounceInOut,
	elastic_in: d3.easeElasticIn,
	elastic_out: d3.easeElasticOut,
};

const lines = [];
for (const name of Object.keys(curves)) {
	const values = new Array(COUNT);
	for (let i = 0; i < COUNT; i++) {
		values[i] = curves[name](i / (COUNT - 1));
	}
	lines.push(name + ' ' + values.join(' '));
}
process.stdout.write(lines.join('\n') + '\n');
