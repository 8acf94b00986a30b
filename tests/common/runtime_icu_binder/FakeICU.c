/* Stand-ins for an ICU common library, built twice by tests.cmake: once with
 * version-suffixed symbol names in a file that exists only under a versioned
 * name (libfakeicuuc.so.67), once with plain names (libfakeplainicu.so). Each
 * answers with a marker so tests can tell which symbol the binder found. */
#define JOIN2(name, version) name##_##version
#define JOIN(name, version) JOIN2(name, version)
#ifdef FAKE_ICU_VERSION
#define FAKE_NAME(name) JOIN(name, FAKE_ICU_VERSION)
#else
#define FAKE_NAME(name) name
#endif

int FAKE_NAME(u_tolower)(int c)
{
    return c + 1000;
}

int FAKE_NAME(u_toupper)(int c)
{
    return c + 2000;
}
