/*---
description: Includes in flow form come after the standard harness files
includes: [fixtureValues.js]
---*/
fixtureValue === 42 || wrongIncludeValue;
