/*---
description: A module test runs once, as a module, after the harness; its import is a file beside it
flags: [module]
---*/
import { fromFixture } from './module_FIXTURE.js';
if (fromFixture !== 1 || this !== undefined || !harnessAssertLoaded)
    throw new Error('not run as a module after the harness');
export var fromModule = fromFixture;
