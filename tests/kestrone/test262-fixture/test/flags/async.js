/*---
description: Passes when it prints the completion line
flags: [async]
---*/
print(asyncDone);
