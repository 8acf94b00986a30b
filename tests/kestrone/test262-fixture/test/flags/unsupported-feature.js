/*---
description: Needs a feature listed as unsupported, so it is skipped
features: [let, Temporal]
---*/
Temporal;
