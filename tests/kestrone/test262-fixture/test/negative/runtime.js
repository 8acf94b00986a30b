/*---
description: Throws while running
negative:
  phase: runtime
  type: TypeError
---*/
const fixed = 1;
fixed = 2;
