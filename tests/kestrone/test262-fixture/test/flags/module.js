/*---
description: A module test; modules are not run yet
flags: [module]
---*/
export var fromModule = 1;
