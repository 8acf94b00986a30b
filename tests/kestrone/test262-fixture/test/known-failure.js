/*---
description: Fails on purpose (an undeclared name), so it is not an expected pass
---*/
undeclaredOnPurpose;
