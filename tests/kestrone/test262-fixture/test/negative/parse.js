/*---
description: Fails to parse
negative:
  phase: parse
  type: SyntaxError
---*/
var = ;
