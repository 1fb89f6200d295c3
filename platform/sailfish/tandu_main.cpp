// Process entry of the Sailfish OS platform.
//
// Until start-up lands this only answers --version and --help; both end, like
// every start-up that does not run a game, with exit code 255.
#include "core/version.h"

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[]) {
	for (int i = 1; i < argc; i++) {
		if (strcmp(argv[i], "--version") == 0) {
			printf("%s\n", VERSION_FULL_CONFIG);
			return 255;
		}
	}
	printf("%s v%s - %s\n", VERSION_NAME, VERSION_FULL_CONFIG, VERSION_WEBSITE);
	printf("Usage: %s [options] [path to scene or 'project.tandu' file]\n", argv[0]);
	return 255;
}
