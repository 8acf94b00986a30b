/*---
description: Runs sloppy only, so the assignment creates a global
flags: [noStrict]
---*/
sloppyGlobal = 1;
sloppyGlobal === 1 || notAssigned;
