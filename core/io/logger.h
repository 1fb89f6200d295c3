#pragma once

// The loggers that every print and error report ends in. Only the error kind
// lives here for now; the OS passes report kinds through unchanged, so its
// values match ErrorHandlerType.
class Logger {
public:
	enum ErrorType {
		ERR_ERROR,
		ERR_WARNING,
		ERR_SCRIPT,
		ERR_SHADER,
	};
};
