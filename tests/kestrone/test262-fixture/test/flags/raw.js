/*---
description: Runs the text alone, without the harness
flags: [raw]
negative:
  phase: runtime
  type: ReferenceError
---*/
harnessAssertLoaded;
