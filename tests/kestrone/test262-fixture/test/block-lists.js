/*---
description: Includes and features in block form
includes:
  - fixtureValues.js
features:
  - let
---*/
let fromBlockList = fixtureValue;
fromBlockList === 42 || wrongIncludeValue;
