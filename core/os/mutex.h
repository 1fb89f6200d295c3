#pragma once

// The process-wide recursive lock that guards the report handler lists and
// the last-error text. Placeholder: both calls do nothing until the thread
// layer provides the real mutex behind them.
void _global_lock();
void _global_unlock();
