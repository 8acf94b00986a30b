/*---
description: Runs in a new worker after the one before it was ended
---*/
harnessAssertLoaded || missingHarness;
