// The few POSIX calls that emscripten's libc declares but does not define.
#include <fcntl.h>
#include <sys/types.h>

// A write-back hint on Linux (the exports use it); the browser's memory file system has no
// disk behind it, so there is nothing to start.
extern "C" int sync_file_range(int, off_t, off_t, unsigned int) { return 0; }
