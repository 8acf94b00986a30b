# The Intl tests again under the collector stress mode (without the runs over
# huge inputs).
add_test(NAME kestrone_intl.gc-stress COMMAND $<TARGET_FILE:kestrone_intl_tests> --gtest_filter=-*HugeInputs*)
set_tests_properties(kestrone_intl.gc-stress PROPERTIES LABELS unit ENVIRONMENT KESTRONE_GC_STRESS=5)
