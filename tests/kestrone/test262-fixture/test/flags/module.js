/*---
description: A module test; the shell does not run modules yet
flags: [module]
---*/
export var fromModule = 1;
