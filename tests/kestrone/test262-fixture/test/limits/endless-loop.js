/*---
description: Never ends; the runner stops it at the time bound
flags: [noStrict]
---*/
for (;;) {}
