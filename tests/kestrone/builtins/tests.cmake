# The builtins' tests again under the collector stress mode.
add_test(NAME kestrone_builtins.gc-stress COMMAND $<TARGET_FILE:kestrone_builtins_tests>)
set_tests_properties(kestrone_builtins.gc-stress PROPERTIES LABELS unit ENVIRONMENT KESTRONE_GC_STRESS=5)

# test262 over Array's constructor, the Array.prototype members the engine
# has, the array iterator and Iterator, against the known failures.
set(KESTRONE_TEST262_ARRAY_PATHS
  built-ins/Array/from built-ins/Array/of built-ins/Array/isArray built-ins/Array/Symbol.species
  built-ins/Array/prototype/Symbol.iterator.js built-ins/Array/prototype/Symbol.unscopables)
foreach(member forEach map filter some every find findIndex findLast findLastIndex indexOf lastIndexOf includes
    reduce reduceRight at push pop shift unshift fill copyWithin with keys values entries join toString)
  list(APPEND KESTRONE_TEST262_ARRAY_PATHS built-ins/Array/prototype/${member})
endforeach()
add_test(NAME conformance.kestrone-test262-array-iterator
  COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/kestrone/run-test262.py
    --shell $<TARGET_FILE:kestrone-shell> --suite ${CMAKE_SOURCE_DIR}/../shared/conformance/test262
    --expectations ${CMAKE_CURRENT_LIST_DIR}/test262-array-iterator-expectations.txt
    ${KESTRONE_TEST262_ARRAY_PATHS} built-ins/ArrayIteratorPrototype built-ins/Iterator)
set_tests_properties(conformance.kestrone-test262-array-iterator PROPERTIES LABELS conformance)
