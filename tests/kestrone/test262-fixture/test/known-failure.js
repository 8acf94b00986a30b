/*---
description: Uses what the engine lacks; listed in the expectations
---*/
({}).property === undefined || wrongValue;
