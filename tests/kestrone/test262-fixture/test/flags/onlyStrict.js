/*---
description: Runs strict only, so the assignment to an undeclared name throws
flags: [onlyStrict]
negative:
  phase: runtime
  type: ReferenceError
---*/
undeclaredInStrictCode = 1;
