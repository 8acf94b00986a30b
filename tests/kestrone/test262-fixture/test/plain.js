/*---
description: Runs sloppy and strict, after assert.js and sta.js
---*/
harnessAssertLoaded && harnessStaLoaded || missingHarness;
