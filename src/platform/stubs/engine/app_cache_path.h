// The application framework's cache-directory query. On the device the
// platform supplies it; here it is a stand-in.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Returns the running application's cache directory as a malloc'd,
// NUL-terminated path that the caller frees: $XDG_CACHE_HOME, else
// $HOME/.cache, else the temporary directory. Never null unless memory runs out.
char* app_get_cache_path(void);

#ifdef __cplusplus
}
#endif
