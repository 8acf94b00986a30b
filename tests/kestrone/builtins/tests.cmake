# The builtins' tests again under the collector stress mode.
add_test(NAME kestrone_builtins.gc-stress COMMAND $<TARGET_FILE:kestrone_builtins_tests>)
set_tests_properties(kestrone_builtins.gc-stress PROPERTIES LABELS unit ENVIRONMENT KESTRONE_GC_STRESS=5)

