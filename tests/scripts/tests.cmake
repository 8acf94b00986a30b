# The layer check: no file under src/ (or in the JavaScript engine) includes a
# layer above its own, as src/LAYERS orders them. Its self-test plants small
# trees in a temporary folder, one with an upward include that must fail.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME layers.check
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/scripts/check_layers.py --root ${CMAKE_SOURCE_DIR})
add_test(NAME layers.self_test
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/check_layers_test.py)
set_tests_properties(layers.check layers.self_test PROPERTIES LABELS unit)

# The binding generator stops on a faulty list or dialect file, naming the
# line.
add_test(NAME bindings.generator_self_test
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/gen_bindings_test.py)
set_tests_properties(bindings.generator_self_test PROPERTIES LABELS unit)

# The architecture page's list of interfaces bound for page scripts, and of
# those not bound yet, against the interface files.
add_test(NAME docs.bindings
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/docs_bindings_test.py)
set_tests_properties(docs.bindings PROPERTIES LABELS unit)

# The relative links of the README and docs/ resolve.
add_test(NAME docs.links
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/docs_links_test.py)
set_tests_properties(docs.links PROPERTIES LABELS unit)
