# The case-fold test reads a header that the table generator writes beside the
# tables.
add_dependencies(${TEST_TARGET} kestrone_generated)
