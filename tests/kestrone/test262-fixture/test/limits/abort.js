/*---
description: Ends its worker process; the runner reports it and goes on
---*/
$262.abortForTest();
