/*---
description: A module test runs once, as a module, after the harness; its import is a file beside it
flags: [module]
---*/
import { fromFixture } from './module_FIXTURE.js';
assert.sameValue(fromFixture, 1);
assert.sameValue(this, undefined);
export var fromModule = fromFixture;
