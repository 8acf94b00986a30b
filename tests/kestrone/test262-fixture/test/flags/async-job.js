/*---
description: Passes when the completion line is printed from a job that runs after the script
flags: [async]
---*/
Promise.resolve().then(function() { print(asyncDone); });
